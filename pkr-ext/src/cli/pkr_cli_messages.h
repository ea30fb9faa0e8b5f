// The messages of the command-line dialog tools' providers (zenity and
// kdialog). As in every message table of the backend, the texts are
// constants that live as long as the module.
#ifndef PKR_CLI_MESSAGES_H_
#define PKR_CLI_MESSAGES_H_

#define PKRI_CLI_MESSAGE_TABLE(X)                                     \
  X(kZenityStartFailed, "Could not start zenity.")                    \
  X(kZenityError, "zenity ended with an error.")                      \
  X(kZenityUnreadable, "Could not read zenity's answer.")             \
  X(kZenityNotUtf8, "zenity returned a file name that is not UTF-8.") \
  X(kKdialogStartFailed, "Could not start kdialog.")                  \
  X(kKdialogError, "kdialog ended with an error.")                    \
  X(kKdialogUnreadable, "Could not read kdialog's answer.")           \
  X(kKdialogNotUtf8, "kdialog returned a file name that is not UTF-8.")

namespace pkr_cli_messages {

#define PKRI_DEFINE_MESSAGE(id, text) inline constexpr char id[] = text;
PKRI_CLI_MESSAGE_TABLE(PKRI_DEFINE_MESSAGE)
#undef PKRI_DEFINE_MESSAGE

#define PKRI_LIST_MESSAGE(id, text) id,
inline constexpr const char* kAll[] = {
    PKRI_CLI_MESSAGE_TABLE(PKRI_LIST_MESSAGE)};
#undef PKRI_LIST_MESSAGE

// Why a tool cannot show a dialog here, in the few words of the chain's
// message ("zenity: not found").
inline constexpr char kNotFound[] = "not found";
inline constexpr char kNoDisplay[] = "no display";
inline constexpr char kCannotRun[] = "cannot be run";
// Why a tool cannot show this call's message box.
inline constexpr char kTooManyButtons[] = "takes at most 3 buttons";
inline constexpr char kNoSuchDefault[] = "cannot make that button the default";
inline constexpr char kNoSuchCancel[] = "cannot give that button for Escape";
inline constexpr char kSameLabels[] = "cannot tell buttons of one label apart";

}  // namespace pkr_cli_messages

#endif  // PKR_CLI_MESSAGES_H_
