// Test-only: the sim build's extra export, `__sim`, through which the binding
// tests script the simulated user and read the journal and audits. The
// Windows module has no such export.
#ifndef TESSALY_SIM_CONTROL_EXPORT_H_
#define TESSALY_SIM_CONTROL_EXPORT_H_

#include <napi.h>

void RegisterSimControl(Napi::Env env, Napi::Object exports);

#endif  // TESSALY_SIM_CONTROL_EXPORT_H_
