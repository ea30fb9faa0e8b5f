// zenity and kdialog as providers of message boxes: the tool runs until its
// box ends, and how it ended (its exit code, and what zenity prints for an
// extra button) is the button pressed.

#include "pkr_cli_message.h"

#include <errno.h>
#include <sys/wait.h>

#include "pkr_cli_messages.h"
#include "pkr_cli_run.h"
#include "pkr_linux_child.h"
#include "pkr_linux_message.h"

namespace msg = pkr_cli_messages;

namespace {

// zenity's Cancel and Escape moved to codes of ours (pkr_cli_message.h).
const char* const kZenityEnvironment[] = {"ZENITY_CANCEL=70", "ZENITY_ESC=71",
                                          nullptr};
static_assert(kZenityMessageCancelCode == 70 && kZenityMessageEscapeCode == 71,
              "the codes zenity is told");

struct ToolMessages {
  const char* startFailed;
  const char* error;
  const char* unreadable;
};

constexpr ToolMessages kZenityMessages = {
    msg::kZenityStartFailed, msg::kZenityError, msg::kZenityUnreadable};
constexpr ToolMessages kKdialogMessages = {
    msg::kKdialogStartFailed, msg::kKdialogError, msg::kKdialogUnreadable};

// Runs the tool until it ends, or until the closer (may be null) is closed:
// the tool is then killed and reaped and the outcome is Cancelled. On an
// exit of its own, *code is its exit code and the outcome Chosen, with its
// output in *child.
MessageOutcome RunTool(ChildProcess* child, const char* path,
                       const CliArguments& args, const char* const* setEnv,
                       const ToolMessages& messages, DialogCloser closer,
                       int* code) {
  ChildSpec spec{path, args.argv(), setEnv, false, nullptr, 0};
  int started = child->Start(spec);
  if (started == ENOENT || started == EACCES || started == ENOEXEC) {
    return MessageUnable(msg::kCannotRun);
  }
  if (started != 0) return MessageShown(PKRi_Fail(messages.startFailed));
  // From here on the box may be showing.
  switch (child->Wait(closer, -1, nullptr, nullptr)) {
    case kChildOutputDone:
      break;
    case kChildClosed:
      child->Finish(true);
      return MessageShown(Cancelled);
    case kChildTooMuch:
      child->Finish(true);
      return MessageShown(PKRi_Fail(messages.unreadable));
    case kChildWaitFailed:
    default:
      // Recorded by the wait.
      child->Finish(true);
      return MessageShown(Failed);
  }
  int status = child->Finish(false);
  if (!WIFEXITED(status)) return MessageShown(PKRi_Fail(messages.error));
  *code = WEXITSTATUS(status);
  return MessageShown(Chosen);
}

// The tool on $PATH; a null outcome's `unable` when it is found.
MessageOutcome FindTool(const char* name, char** path) {
  const char* unable = PKRi_FindCliTool(name, path);
  if (unable != nullptr) return MessageUnable(unable);
  if (*path == nullptr) return MessageShown(Failed);
  return MessageOutcome{Chosen, nullptr, false};
}

}  // namespace

MessageOutcome PKRi_ShowZenityMessage(const MessageBoxOptions& options,
                                      DialogCloser closer,
                                      MessageBoxResult* outResult) {
  ZenityMessagePlan plan;
  const char* unable = nullptr;
  if (!PKRi_PlanZenityMessage(options, &plan, &unable)) {
    return MessageShown(Failed);
  }
  if (unable != nullptr) return MessageUnableThisCall(unable);
  char* path = nullptr;
  MessageOutcome found = FindTool("zenity", &path);
  if (path == nullptr) return found;
  CliContext context{};
  context.ownerWindow = PKRi_CliOwnerWindow(options.parentWindow);
  int major = 0;
  // zenity 4 refuses --attach and --modal, which 3.x takes.
  if (context.ownerWindow != 0 &&
      PKRi_ZenityMajorVersion(path, closer, &major) == Cancelled) {
    PKRi_Free(path);
    return MessageShown(Cancelled);
  }
  context.zenity3 = major == 3;
  CliArguments args;
  ChildProcess child;
  int code = 0;
  MessageOutcome outcome =
      PKRi_ZenityMessageArguments(options, plan, context, &args)
          ? RunTool(&child, path, args, kZenityEnvironment, kZenityMessages,
                    closer, &code)
          : MessageShown(Failed);
  PKRi_Free(path);
  if (outcome.unable != nullptr || outcome.result != Chosen) return outcome;
  const LinuxText& output = child.output();
  uint32_t response = 0;
  DialogResult read = PKRi_ReadZenityMessageEnd(
      options, plan, code, output.data, output.length, &response);
  // zenity has no check box: its state stays as given.
  if (read == Chosen) outResult->response = response;
  return MessageShown(read);
}

MessageOutcome PKRi_ShowKdialogMessage(const MessageBoxOptions& options,
                                       DialogCloser closer,
                                       MessageBoxResult* outResult) {
  const char* unable = PKRi_KdialogMessageUnable(options);
  if (unable != nullptr) return MessageUnableThisCall(unable);
  char* path = nullptr;
  MessageOutcome found = FindTool("kdialog", &path);
  if (path == nullptr) return found;
  CliContext context{};
  context.ownerWindow = PKRi_CliOwnerWindow(options.parentWindow);
  CliArguments args;
  ChildProcess child;
  int code = 0;
  MessageOutcome outcome = PKRi_KdialogMessageArguments(options, context, &args)
                               ? RunTool(&child, path, args, nullptr,
                                         kKdialogMessages, closer, &code)
                               : MessageShown(Failed);
  PKRi_Free(path);
  if (outcome.unable != nullptr || outcome.result != Chosen) return outcome;
  const LinuxText& output = child.output();
  uint32_t response = 0;
  DialogResult read = PKRi_ReadKdialogMessageEnd(options, code, output.data,
                                                 output.length, &response);
  // kdialog has no check box: its state stays as given.
  if (read == Chosen) outResult->response = response;
  return MessageShown(read);
}
