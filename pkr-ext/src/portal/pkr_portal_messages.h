// Every message of the desktop-portal provider, in one table. As in every
// message table of the backend, the texts are constants that live as long as
// the module: the backend keeps a reference to one of them as the last-error
// text.
#ifndef PKR_PORTAL_MESSAGES_H_
#define PKR_PORTAL_MESSAGES_H_

#define PKRI_PORTAL_MESSAGE_TABLE(X)                                      \
  X(kRequestRefused, "The desktop portal refused the request.")           \
  X(kResponseUnreadable, "Could not read the desktop portal's response.") \
  X(kNotLocalFile,                                                        \
    "The desktop portal returned a location that is not a local file.")   \
  X(kNameNotUtf8,                                                         \
    "The desktop portal returned a file name that is not UTF-8.")         \
  X(kPortalGone, "The desktop portal went away before it answered.")      \
  X(kBusLost, "The connection to the session bus was lost.")              \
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

// Why the portal cannot show a dialog on this desktop, as the chain's
// message names it ("portal: no session bus").
namespace pkr_portal_unable {

inline constexpr char kNoLibdbus[] = "no D-Bus library (libdbus-1.so.3)";
inline constexpr char kNoSessionBus[] = "no session bus";
inline constexpr char kNoPortal[] = "no desktop portal on the session bus";
inline constexpr char kNotStarted[] = "the desktop portal did not start";
inline constexpr char kNoFileChooser[] =
    "the desktop portal has no file chooser";
inline constexpr char kNoAnswer[] = "the desktop portal did not answer";
inline constexpr char kNoBackend[] =
    "the desktop portal has no desktop backend";

}  // namespace pkr_portal_unable

#endif  // PKR_PORTAL_MESSAGES_H_
