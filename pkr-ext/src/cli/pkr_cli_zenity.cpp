// The zenity provider: GTK's file chooser through `zenity --file-selection`.
//
// zenity 4 refuses --confirm-overwrite and --attach, which 3.x takes (an
// option it does not know ends it with an error before any dialog). So when
// a dialog would use one of them (a save dialog, an owner), `zenity
// --version` is asked once per process and they are passed to 3.x only; a
// version that cannot be read is asked again at the next such dialog and
// gets neither meanwhile. GTK 4's save dialog asks before replacing a file
// by itself.
//
// zenity's own exit codes for a cancel and for Escape are moved to codes of
// ours through ZENITY_CANCEL and ZENITY_ESC, so that 1 (which GTK's start-up
// also gives) and 255 remain errors.

#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>

#include "pkr_cli_answer.h"
#include "pkr_cli_arguments.h"
#include "pkr_cli_messages.h"
#include "pkr_cli_run.h"
#include "pkr_linux_child.h"

namespace msg = pkr_cli_messages;

namespace {

constexpr int kCancelCode = 70;
constexpr int kEscapeCode = 71;
// The two codes above, as zenity reads them.
const char* const kEnvironment[] = {"ZENITY_CANCEL=70", "ZENITY_ESC=71",
                                    nullptr};

constexpr CliTool kZenity = {
    "zenity",
    kEnvironment,
    {kCancelCode, kEscapeCode},
    PKRi_ReadZenityAnswer,
    msg::kZenityStartFailed,
    msg::kZenityError,
    msg::kZenityUnreadable,
};

// zenity's major version once read; 0 until then.
std::atomic<int> g_major{0};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The major version in `zenity --version`'s "3.44.0\n"; 0 for another shape.
int ReadMajor(const LinuxText& output) {
  int major = 0;
  size_t i = 0;
  for (; i < output.length && IsDigit(output.data[i]) && major < 1000; ++i) {
    major = major * 10 + (output.data[i] - '0');
  }
  bool shaped = i > 0 && i < output.length &&
                (output.data[i] == '.' || output.data[i] == '\n');
  return shaped ? major : 0;
}

// zenity's major version (0 when it cannot be read); Cancelled when the
// closer was closed meanwhile, with nothing left running.
DialogResult MajorVersion(const char* path, DialogCloser closer, int* major) {
  *major = g_major.load();
  if (*major != 0) return Chosen;
  const char* argv[] = {"zenity", "--version", nullptr};
  ChildSpec spec{path, argv, nullptr, false, nullptr, 0};
  ChildProcess child;
  if (child.Start(spec) != 0) return Chosen;
  ChildWaitEnd end = child.Wait(closer, -1, nullptr, nullptr);
  if (end == kChildClosed) {
    child.Finish(true);
    return Cancelled;
  }
  int status = child.Finish(end != kChildOutputDone);
  if (end == kChildOutputDone && WIFEXITED(status) &&
      WEXITSTATUS(status) == 0) {
    *major = ReadMajor(child.output());
    if (*major != 0) g_major.store(*major);
  }
  return Chosen;
}

}  // namespace

ProviderOutcome PKRi_RunZenity(const LinuxDialog& dialog, DialogCloser closer,
                               PathSetHandle* outPaths) {
  char* path = nullptr;
  const char* unable = PKRi_FindCliTool(kZenity.name, &path);
  if (unable != nullptr) return ProviderUnable(unable);
  if (path == nullptr) return ProviderShown(Failed);
  CliContext context{};
  context.ownerWindow = PKRi_CliOwnerWindow(dialog.parentWindow);
  int major = 0;
  if (PKRi_ZenityWantsVersion(dialog, context.ownerWindow) &&
      MajorVersion(path, closer, &major) == Cancelled) {
    PKRi_Free(path);
    return ProviderShown(Cancelled);
  }
  context.zenity3 = major == 3;
  CliArguments args;
  ProviderOutcome outcome =
      PKRi_ZenityArguments(dialog, context, &args)
          ? PKRi_RunCliTool(kZenity, path, args, dialog.multiple, closer,
                            outPaths)
          : ProviderShown(Failed);
  PKRi_Free(path);
  return outcome;
}

DialogResult PKRi_ZenityMajorVersion(const char* path, DialogCloser closer,
                                     int* major) {
  return MajorVersion(path, closer, major);
}
