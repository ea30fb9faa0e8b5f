// Our own GTK chooser as a provider of the chain: the program beside the
// module (tessaly-gtk-chooser) shows GTK 3's file chooser in a process of
// its own, so that GTK is never loaded into the host, which may run another
// GTK itself (Electron runs GTK 4).
//
// The program is unable (the next provider is tried) until it says it is
// ready: no display, no program, no GTK, a display it cannot open, or a
// program that ends or hangs before it is ready. From `ready` on, its
// dialog may be showing: what follows is its outcome, and an answer that
// is not one of the protocol's is a failure, never a path.

#include <errno.h>
#include <sys/wait.h>

#include "pkr_gtk_internal.h"
#include "pkr_gtk_messages.h"
#include "pkr_gtk_protocol.h"
#include "pkr_linux_child.h"
#include "pkr_linux_dialog.h"
#include "pkr_linux_messages.h"

namespace msg = pkr_gtk_messages;

namespace {

// How long the program may take to load GTK and open the display: a hang
// there (a display that never answers, say) is cut off, and the next
// provider tried. Loading GTK takes a fraction of a second.
constexpr int kStartBoundMs = 10000;

struct StartWait {
  GtkStart start;
  size_t recordLength;
};

bool HasStartRecord(const LinuxText& output, void* context) {
  auto* wait = static_cast<StartWait*>(context);
  wait->start =
      PKRi_ReadGtkStart(output.data, output.length, &wait->recordLength);
  return wait->start != kGtkStartIncomplete;
}

bool ExitedCleanly(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program said first that it cannot show the dialog (or did not
// understand the request): that must be all it says before it exits.
ProviderOutcome ReadRefusal(ChildProcess* child, const StartWait& wait,
                            DialogCloser closer) {
  ChildWaitEnd end = child->Wait(closer, kStartBoundMs, nullptr, nullptr);
  if (end == kChildClosed) {
    child->Finish(true);
    return ProviderShown(Cancelled);
  }
  bool done = end == kChildOutputDone;
  int status = child->Finish(!done);
  if (end == kChildWaitFailed) return ProviderShown(Failed);
  if (done && status == kChildStatusLost) {
    return ProviderShown(PKRi_Fail(pkr_linux_messages::kStatusUnknown));
  }
  if (end == kChildTooMuch ||
      (done && (!ExitedCleanly(status) ||
                child->output().length != wait.recordLength))) {
    return ProviderShown(PKRi_Fail(msg::kAnswerUnreadable));
  }
  switch (wait.start) {
    case kGtkStartNoGtk:
      return ProviderUnable(msg::kUnableNoGtk);
    case kGtkStartNoDisplay:
      return ProviderUnable(msg::kUnableCannotOpenDisplay);
    default:
      return ProviderShown(PKRi_Fail(msg::kBadRequest));
  }
}

// From `ready` on: the dialog's outcome, once the program has closed its
// output and has been reaped.
DialogResult ReadOutcome(ChildProcess* child, size_t answerAt,
                         DialogCloser closer, GtkAnswerRead read,
                         void* context) {
  ChildWaitEnd end = child->Wait(closer, -1, nullptr, nullptr);
  if (end != kChildOutputDone) {
    child->Finish(true);
    if (end == kChildClosed) return Cancelled;
    if (end == kChildTooMuch) return PKRi_Fail(msg::kAnswerUnreadable);
    return Failed;  // the wait's failure is recorded
  }
  // A program that crashed fails even after a whole answer: what it
  // wrote may not be what it meant.
  int status = child->Finish(false);
  if (status == kChildStatusLost) {
    return PKRi_Fail(pkr_linux_messages::kStatusUnknown);
  }
  if (!ExitedCleanly(status)) return PKRi_Fail(msg::kEndedEarly);
  const LinuxText& output = child->output();
  return read(output.data + answerAt, output.length - answerAt, context);
}

ProviderOutcome Run(const char* program, const LinuxText& request,
                    DialogCloser closer, GtkAnswerRead read, void* context) {
  const char* argv[] = {PKR_GTK_PROGRAM_NAME, nullptr};
  ChildSpec spec{program, argv, nullptr, true, request.data, request.length};
  ChildProcess child;
  int error = child.Start(spec);
  if (error == ENOENT) return ProviderUnable(msg::kUnableNotFound);
  if (error != 0) return ProviderUnable(msg::kUnableCannotRun);
  StartWait wait{kGtkStartIncomplete, 0};
  switch (child.Wait(closer, kStartBoundMs, HasStartRecord, &wait)) {
    case kChildHasEnough:
      break;
    case kChildClosed:
      child.Finish(true);
      return ProviderShown(Cancelled);
    case kChildTimedOut:
      child.Finish(true);
      return ProviderUnable(msg::kUnableNoStart);
    case kChildOutputDone:
      child.Finish(false);
      return ProviderUnable(msg::kUnableStopped);
    case kChildTooMuch:
      child.Finish(true);
      return ProviderShown(PKRi_Fail(msg::kAnswerUnreadable));
    case kChildWaitFailed:
    default:
      child.Finish(true);
      return ProviderShown(Failed);
  }
  switch (wait.start) {
    case kGtkStartReady:
      return ProviderShown(
          ReadOutcome(&child, wait.recordLength, closer, read, context));
    case kGtkStartUnreadable:
      child.Finish(true);
      return ProviderShown(PKRi_Fail(msg::kAnswerUnreadable));
    default:
      return ReadRefusal(&child, wait, closer);
  }
}

// The chooser's answer to one file dialog.
struct ChooserAnswer {
  const LinuxDialog* dialog;
  PathSetHandle* outPaths;
};

DialogResult ReadChooserAnswer(const char* bytes, size_t length,
                               void* context) {
  auto* answer = static_cast<ChooserAnswer*>(context);
  return PKRi_ReadGtkAnswer(bytes, length, *answer->dialog, answer->outPaths);
}

}  // namespace

ProviderOutcome PKRi_RunGtkProgram(const LinuxText& request,
                                   DialogCloser closer, GtkAnswerRead read,
                                   void* context) {
  if (!PKRi_HasDisplay()) return ProviderUnable(msg::kUnableNoDisplay);
  char* program = nullptr;
  if (!PKRi_GtkChooserPath(&program)) return ProviderShown(Failed);
  if (program == nullptr) return ProviderUnable(msg::kUnableNotFound);
  ProviderOutcome outcome;
  if (request.length > PKR_GTK_REQUEST_LIMIT) {
    outcome = ProviderShown(PKRi_Fail(msg::kRequestTooLarge));
  } else {
    outcome = Run(program, request, closer, read, context);
  }
  PKRi_Free(program);
  return outcome;
}

ProviderOutcome PKRi_RunGtkChooser(const LinuxDialog& dialog,
                                   DialogCloser closer,
                                   PathSetHandle* outPaths) {
  LinuxText request{};
  ChooserAnswer answer{&dialog, outPaths};
  ProviderOutcome outcome =
      PKRi_AppendGtkRequest(&request, dialog)
          ? PKRi_RunGtkProgram(request, closer, ReadChooserAnswer, &answer)
          : ProviderShown(Failed);
  PKRi_TextFree(&request);
  return outcome;
}
