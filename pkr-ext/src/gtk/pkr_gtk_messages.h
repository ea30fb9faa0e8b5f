// What the GTK chooser provider says: the messages of the dialogs it ran
// that failed, and the few words of why it could not show one (for the
// chain's message, "gtk: no display"). As in every message table of the
// backend, the texts are constants that live as long as the module.
#ifndef PKR_GTK_MESSAGES_H_
#define PKR_GTK_MESSAGES_H_

#define PKRI_GTK_MESSAGE_TABLE(X)                                              \
  X(kEndedEarly, "The GTK chooser ended before it answered.")                  \
  X(kAnswerUnreadable, "Could not read the GTK chooser's answer.")             \
  X(kNotUtf8, "The GTK chooser returned a file name that is not UTF-8.")       \
  X(kNotLocal,                                                                 \
    "The GTK chooser returned a location that is not a local file.")           \
  X(kBadRequest, "The GTK chooser did not understand the request.")            \
  X(kUnknownChoice,                                                            \
    "The GTK chooser answered for a choice the dialog does not have.")         \
  X(kRepeatedChoice, "The GTK chooser answered for a choice twice.")           \
  X(kMissingChoice, "The GTK chooser did not answer for every choice.")        \
  X(kBadChoiceValue,                                                           \
    "The GTK chooser answered a value the choice does not have.")              \
  X(kBadFilter, "The GTK chooser answered a filter the dialog does not have.") \
  X(kBadResponse,                                                              \
    "The GTK chooser answered a button the message box does not have.")        \
  X(kRequestTooLarge,                                                          \
    "The dialog's settings are too large for the GTK "                         \
    "chooser.")

#define PKRI_GTK_UNABLE_TABLE(X)                           \
  X(kUnableNoDisplay, "no display")                        \
  X(kUnableNotFound, "tessaly-gtk-chooser not found")      \
  X(kUnableCannotRun, "tessaly-gtk-chooser cannot be run") \
  X(kUnableNoGtk, "GTK 3 not found")                       \
  X(kUnableCannotOpenDisplay, "cannot open display")       \
  X(kUnableStopped, "stopped before it was ready")         \
  X(kUnableNoStart, "did not start")

namespace pkr_gtk_messages {

#define PKRI_DEFINE_MESSAGE(id, text) inline constexpr char id[] = text;
PKRI_GTK_MESSAGE_TABLE(PKRI_DEFINE_MESSAGE)
PKRI_GTK_UNABLE_TABLE(PKRI_DEFINE_MESSAGE)
#undef PKRI_DEFINE_MESSAGE

// The whole catalogues, for tests that walk every text.
#define PKRI_LIST_MESSAGE(id, text) id,
inline constexpr const char* kAll[] = {
    PKRI_GTK_MESSAGE_TABLE(PKRI_LIST_MESSAGE)};
inline constexpr const char* kAllUnable[] = {
    PKRI_GTK_UNABLE_TABLE(PKRI_LIST_MESSAGE)};
#undef PKRI_LIST_MESSAGE

}  // namespace pkr_gtk_messages

#endif  // PKR_GTK_MESSAGES_H_
