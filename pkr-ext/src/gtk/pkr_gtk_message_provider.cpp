// Our GTK program as the first provider of message boxes: the program that
// shows the file chooser, in its message mode (a GTK message dialog), in a
// process of its own for the same reasons.

#include "pkr_gtk_internal.h"
#include "pkr_linux_message.h"

namespace {

struct MessageAnswer {
  const MessageBoxOptions* options;
  MessageBoxResult* outResult;
};

DialogResult ReadMessageAnswer(const char* bytes, size_t length,
                               void* context) {
  auto* answer = static_cast<MessageAnswer*>(context);
  return PKRi_ReadGtkMessageAnswer(bytes, length, *answer->options,
                                   answer->outResult);
}

}  // namespace

MessageOutcome PKRi_ShowGtkMessage(const MessageBoxOptions& options,
                                   DialogCloser closer,
                                   MessageBoxResult* outResult) {
  LinuxText request{};
  MessageAnswer answer{&options, outResult};
  ProviderOutcome outcome =
      PKRi_AppendGtkMessageRequest(&request, options)
          ? PKRi_RunGtkProgram(request, closer, ReadMessageAnswer, &answer)
          : ProviderShown(Failed);
  PKRi_TextFree(&request);
  if (outcome.unable != nullptr) return MessageUnable(outcome.unable);
  return MessageShown(outcome.result);
}
