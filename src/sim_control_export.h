// Test-only: the sim build's extra export, `__sim`, through which the binding
// tests script the simulated user and read the journal and audits. The
// Windows module has no such export.
#ifndef TESSALY_SIM_CONTROL_EXPORT_H_
#define TESSALY_SIM_CONTROL_EXPORT_H_

#include <napi.h>

void RegisterSimControl(Napi::Env env, Napi::Object exports);

// Adds changeCount() and changedSince(count) to the `__sim` object.
void RegisterSimChanges(Napi::Env env, Napi::Object control);

// Adds the message boxes' calls (sim_message_export.cc) to the `__sim`
// object.
void RegisterSimMessages(Napi::Env env, Napi::Object control);
// answerMessage(spec), which answer({kind: 'message', ...}) also reaches.
Napi::Value AnswerMessage(const Napi::CallbackInfo& info);

#endif  // TESSALY_SIM_CONTROL_EXPORT_H_
