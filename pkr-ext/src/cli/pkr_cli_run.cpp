// One run of zenity or kdialog as a child process.

#include "pkr_cli_run.h"

#include <errno.h>
#include <sys/wait.h>

#include "pkr_cli_messages.h"
#include "pkr_linux_child.h"
#include "pkr_linux_messages.h"

namespace msg = pkr_cli_messages;

// Splits a tool's dialog into a lookup that starts nothing and a run that sees the child through
// to its end. A null return from the lookup with a null path means out of memory, so callers check
// both. In the run, only a failed start may give Unable; once the child runs, every outcome is
// Shown, and each branch calls Finish once before it returns.
const char* PKRi_FindCliTool(const char* name, char** outPath) {
  *outPath = nullptr;
  // Only a null with a message recorded is out of memory.
  PKRi_SetError(nullptr);
  char* path = PKRi_FindOnPath(name);
  if (path == nullptr)
    return PKR_GetError() != nullptr ? nullptr : msg::kNotFound;
  if (!PKRi_HasDisplay()) {
    PKRi_Free(path);
    return msg::kNoDisplay;
  }
  *outPath = path;
  return nullptr;
}

ProviderOutcome PKRi_RunCliTool(const CliTool& tool, const char* path,
                                const CliArguments& args, bool multiple,
                                DialogCloser closer, PathSetHandle* outPaths) {
  ChildSpec spec{path, args.argv(), tool.setEnv, false, nullptr, 0};
  ChildProcess child;
  int error = child.Start(spec);
  // These errors mean the file cannot be executed here; others, such as EAGAIN or ENOMEM, may pass
  // and are reported as a failed start.
  if (error == ENOENT || error == EACCES || error == ENOEXEC) {
    return ProviderUnable(msg::kCannotRun);
  }
  if (error != 0) return ProviderShown(PKRi_Fail(tool.startFailedMessage));
  // From here on the dialog may be showing.
  switch (child.Wait(closer, -1, nullptr, nullptr)) {
    case kChildOutputDone:
      break;
    case kChildClosed:
      child.Finish(true);
      return ProviderShown(Cancelled);
    case kChildTooMuch:
      child.Finish(true);
      return ProviderShown(PKRi_Fail(tool.unreadableMessage));
    case kChildWaitFailed:
    default:
      // Recorded by the wait.
      child.Finish(true);
      return ProviderShown(Failed);
  }
  int status = child.Finish(false);
  if (status == kChildStatusLost) {
    return ProviderShown(PKRi_Fail(pkr_linux_messages::kStatusUnknown));
  }
  // A tool ended by a signal has no exit code to compare, so it counts as an error, not a cancel.
  if (!WIFEXITED(status)) return ProviderShown(PKRi_Fail(tool.errorMessage));
  int code = WEXITSTATUS(status);
  if (code == 0) {
    const LinuxText& output = child.output();
    return ProviderShown(
        tool.read(output.data, output.length, multiple, outPaths));
  }
  // For zenity, 70 and 71 match here, while 1 falls through to the error.
  if (code == tool.cancelCodes[0] || code == tool.cancelCodes[1]) {
    return ProviderShown(Cancelled);
  }
  return ProviderShown(PKRi_Fail(tool.errorMessage));
}
