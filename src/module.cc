// The module's entry: registration of the six script functions, each of
// which reads its arguments into an option record and starts a dialog job.

#include <napi.h>

#include "call_options.h"
#include "env_jobs.h"
#include "jobs.h"
#include "message_job.h"
#include "message_options.h"
#include "module_pin.h"
#include "options.h"

#ifdef TESSALY_SIM
#include "sim_control_export.h"
#endif

namespace {

// Where each function's options object goes: after its last positional
// argument.
constexpr size_t kOpenFileOptionsAt = 5;
constexpr size_t kFolderOptionsAt = 4;
constexpr size_t kSaveFileOptionsAt = 6;

// What the options object's further settings are read against. The record
// is null only when it could not be made, and then nothing is read.
OptionsTarget TargetOf(const OpenFileOptions* record) {
  return {true, record != nullptr ? record->filterCount : 0, false};
}
OptionsTarget TargetOf(const FolderOptions*) { return {false, 0, false}; }
OptionsTarget TargetOf(const SaveFileOptions* record) {
  return {true, record != nullptr ? record->filterCount : 0, true};
}

// The options object is read after every positional argument. A call
// during whose reading an exception was raised starts no job: its record
// and settings are released here and the caller gets the exception.
template <class Job, class Record>
Napi::Value Start(const Napi::CallbackInfo& info, OptionsHandle<Record> options,
                  size_t optionsAt) {
  CallOptions call = ReadCallOptions(info, optionsAt, TargetOf(options.get()));
  if (info.Env().IsExceptionPending()) return Napi::Value();
  if (call.owner != nullptr) {
    options.get()->parentWindow = WindowHandle{1, call.owner};
  }
  return StartJob<Job>(info.Env(), std::move(options), std::move(call));
}

Napi::Value PickFile(const Napi::CallbackInfo& info) {
  return Start<PickFileJob>(info, ReadOpenFileOptions(info),
                            kOpenFileOptionsAt);
}

Napi::Value PickFiles(const Napi::CallbackInfo& info) {
  return Start<PickFilesJob>(info, ReadOpenFileOptions(info),
                             kOpenFileOptionsAt);
}

Napi::Value PickDirectory(const Napi::CallbackInfo& info) {
  return Start<PickDirectoryJob>(info, ReadFolderOptions(info),
                                 kFolderOptionsAt);
}

Napi::Value PickDirectories(const Napi::CallbackInfo& info) {
  return Start<PickDirectoriesJob>(info, ReadFolderOptions(info),
                                   kFolderOptionsAt);
}

Napi::Value PickSaveFile(const Napi::CallbackInfo& info) {
  return Start<PickSaveFileJob>(info, ReadSaveFileOptions(info),
                                kSaveFileOptionsAt);
}

// Its one argument is the options object; signal and owner are read with
// its other fields.
Napi::Value ShowMessageBox(const Napi::CallbackInfo& info) {
  CallOptions call;
  OptionsHandle<MessageBoxOptions> options = ReadMessageBoxOptions(info, &call);
  if (info.Env().IsExceptionPending()) return Napi::Value();
  if (call.owner != nullptr) {
    options.get()->parentWindow = WindowHandle{1, call.owner};
  }
  return StartJob<ShowMessageBoxJob>(info.Env(), std::move(options),
                                     std::move(call));
}

void Register(Napi::Env env, Napi::Object exports, const char* name,
              Napi::Function::Callback callback) {
  // No name of its own: the function's `name` property is empty.
  Napi::Function function = Napi::Function::New(env, callback);
  Napi::String key =
      Napi::String::New(env, name, std::char_traits<char>::length(name));
  exports.Set(key, function);
}

}  // namespace

extern "C" {

NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env,
                                                      napi_value exports) {
  Napi::Env napiEnv(env);
  Napi::Object target(env, exports);
  // Threads of ours (the teardown watch, the pool's dialog jobs) may still
  // run in the module when an environment that loaded it goes.
  PinModule();
  Register(napiEnv, target, "pickFile", PickFile);
  Register(napiEnv, target, "pickFiles", PickFiles);
  Register(napiEnv, target, "pickDirectory", PickDirectory);
  Register(napiEnv, target, "pickDirectories", PickDirectories);
  Register(napiEnv, target, "pickSaveFile", PickSaveFile);
  Register(napiEnv, target, "showMessageBox", ShowMessageBox);
  // Dialogs still open when the environment ends are closed first.
  EnvJobs::Install(napiEnv);
#ifdef TESSALY_SIM
  RegisterSimControl(napiEnv, target);
#endif
  return exports;
}

NAPI_MODULE_EXPORT int32_t node_api_module_get_api_version_v1(void) {
  return 8;
}

}  // extern "C"
