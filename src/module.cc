// The module's entry: registration of the five script functions, each of
// which reads its arguments into an option record and starts a dialog job.

#include <napi.h>

#include "jobs.h"
#include "options.h"

#ifdef TESSALY_SIM
#include "sim_control_export.h"
#endif

namespace {

// A call during whose reading an exception was raised starts no job: its
// record is released here and the caller gets the exception.
template <class Job, class Record>
Napi::Value Start(const Napi::CallbackInfo& info,
                  OptionsHandle<Record> options) {
  if (info.Env().IsExceptionPending()) return Napi::Value();
  return StartJob<Job>(info.Env(), std::move(options));
}

Napi::Value PickFile(const Napi::CallbackInfo& info) {
  return Start<PickFileJob>(info, ReadOpenFileOptions(info));
}

Napi::Value PickFiles(const Napi::CallbackInfo& info) {
  return Start<PickFilesJob>(info, ReadOpenFileOptions(info));
}

Napi::Value PickDirectory(const Napi::CallbackInfo& info) {
  return Start<PickDirectoryJob>(info, ReadFolderOptions(info));
}

Napi::Value PickDirectories(const Napi::CallbackInfo& info) {
  return Start<PickDirectoriesJob>(info, ReadFolderOptions(info));
}

Napi::Value PickSaveFile(const Napi::CallbackInfo& info) {
  return Start<PickSaveFileJob>(info, ReadSaveFileOptions(info));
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
  Register(napiEnv, target, "pickFile", PickFile);
  Register(napiEnv, target, "pickFiles", PickFiles);
  Register(napiEnv, target, "pickDirectory", PickDirectory);
  Register(napiEnv, target, "pickDirectories", PickDirectories);
  Register(napiEnv, target, "pickSaveFile", PickSaveFile);
#ifdef TESSALY_SIM
  RegisterSimControl(napiEnv, target);
#endif
  return exports;
}

NAPI_MODULE_EXPORT int32_t node_api_module_get_api_version_v1(void) {
  return 8;
}

}  // extern "C"
