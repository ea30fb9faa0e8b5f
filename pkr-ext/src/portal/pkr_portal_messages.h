// Every message of the desktop-portal provider, in one table. As in every
// message table of the backend, the texts are constants that live as long as
// the module: the backend keeps a reference to one of them as the last-error
// text.
#ifndef PKR_PORTAL_MESSAGES_H_
#define PKR_PORTAL_MESSAGES_H_

#define PKRI_PORTAL_MESSAGE_TABLE(X)                                         \
  X(kNoLibdbus, "Could not load the D-Bus library libdbus-1.so.3.")          \
  X(kNoSessionBus, "Could not connect to the session bus.")                  \
  X(kNoPortal, "The session bus has no desktop portal with a file chooser.") \
  X(kPortalNotStarted, "The desktop portal did not start in time.")          \
  X(kRequestRefused, "The desktop portal refused the request.")              \
  X(kResponseUnreadable, "Could not read the desktop portal's response.")    \
  X(kNotLocalFile,                                                           \
    "The desktop portal returned a location that is not a local file.")      \
  X(kNameNotUtf8,                                                            \
    "The desktop portal returned a file name that is not UTF-8.")            \
  X(kPortalGone, "The desktop portal went away before it answered.")         \
  X(kBusLost, "The connection to the session bus was lost.")                 \
  X(kWaitFailed, "Waiting for the desktop portal failed.")

namespace pkr_portal_messages {

#define PKRI_DEFINE_MESSAGE(id, text) inline constexpr char id[] = text;
PKRI_PORTAL_MESSAGE_TABLE(PKRI_DEFINE_MESSAGE)
#undef PKRI_DEFINE_MESSAGE

// The whole catalogue, for tests that walk every message.
#define PKRI_LIST_MESSAGE(id, text) id,
inline constexpr const char* kAll[] = {
    PKRI_PORTAL_MESSAGE_TABLE(PKRI_LIST_MESSAGE)};
#undef PKRI_LIST_MESSAGE

}  // namespace pkr_portal_messages

#endif  // PKR_PORTAL_MESSAGES_H_
