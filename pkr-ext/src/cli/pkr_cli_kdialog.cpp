// The kdialog provider: KDE's (or Qt's) file dialog through kdialog.
//
// kdialog ends with 1 for a cancel, and also for an option it does not
// know: only options that every KDE Frameworks kdialog takes are passed.
// It has no flag for the question before replacing a file (its save dialog
// asks by itself), none for button labels, and its folder dialog picks one
// folder.

#include "pkr_cli_answer.h"
#include "pkr_cli_arguments.h"
#include "pkr_cli_messages.h"
#include "pkr_cli_run.h"

namespace msg = pkr_cli_messages;

namespace {

constexpr CliTool kKdialog = {
    "kdialog",
    nullptr,
    {1, 1},
    PKRi_ReadKdialogAnswer,
    msg::kKdialogStartFailed,
    msg::kKdialogError,
    msg::kKdialogUnreadable,
};

bool IsPresent(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace

ProviderOutcome PKRi_RunKdialog(const LinuxDialog& dialog, DialogCloser closer,
                                PathSetHandle* outPaths) {
  char* path = nullptr;
  const char* unable = PKRi_FindCliTool(kKdialog.name, &path);
  if (unable != nullptr) return ProviderUnable(unable);
  if (path == nullptr) return ProviderShown(Failed);
  CliContext context{};
  context.ownerWindow = PKRi_CliOwnerWindow(dialog.parentWindow);
  char* current = nullptr;
  if (dialog.method == kSaveFile && dialog.folder == nullptr &&
      IsPresent(dialog.name)) {
    current = PKRi_CurrentDirectory();
  }
  context.currentFolder = current;
  // The folder dialog answers one path, read as one.
  bool multiple =
      dialog.method == kOpenFile && dialog.multiple && !dialog.directory;
  CliArguments args;
  ProviderOutcome outcome =
      PKRi_KdialogArguments(dialog, context, &args)
          ? PKRi_RunCliTool(kKdialog, path, args, multiple, closer, outPaths)
          : ProviderShown(Failed);
  if (current != nullptr) PKRi_Free(current);
  PKRi_Free(path);
  return outcome;
}
