// Test-only control of the simulated platform from JavaScript; see
// pkr-ext/sim/sim_control.h for what each call does.

#include "sim_control_export.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host_module.h"
#include "sim_control.h"

namespace {

// Reading 64 bits and then narrowing lets a test write a code unsigned or signed: 0x80004005
// (2147500037) and -2147467259 give the same HRESULT.
HRESULT ToHresult(const Napi::Value& value) {
  return static_cast<HRESULT>(value.As<Napi::Number>().Int64Value());
}

// Anything but a string, undefined included, becomes the empty string without an exception, so
// callers cannot tell a missing value from an empty one.
std::string OptionalString(const Napi::Value& value) {
  return value.IsString() ? value.As<Napi::String>().Utf8Value()
                          : std::string();
}

// Just the exact text "binding" selects the binding's heap; a missing or misspelt name selects the
// backend's.
sim::Heap ToHeap(const Napi::Value& value) {
  return OptionalString(value) == "binding" ? sim::Heap::Binding
                                            : sim::Heap::Backend;
}

// A window handle from script: a bigint (as createWindow gives it) or a
// number.
HWND ToWindow(const Napi::Value& value) {
  // Stays zero for a value of any other type, which makes the result a null window handle.
  uint64_t handle = 0;
  if (value.IsBigInt()) {
    // Uint64Value requires this flag; its result is not looked at. Handles made by
    // CreateTestWindow fit in 64 bits and come back unchanged.
    bool lossless = false;
    handle = value.As<Napi::BigInt>().Uint64Value(&lossless);
  } else if (value.IsNumber()) {
    handle = static_cast<uint64_t>(value.As<Napi::Number>().Int64Value());
  }
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
}

// Copies the texts in order, so index i in script is index i of the vector.
Napi::Array ToArray(Napi::Env env, const std::vector<std::string>& texts) {
  Napi::Array array = Napi::Array::New(env, texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    array.Set(static_cast<uint32_t>(i), texts[i]);
  }
  return array;
}

// The user's changes to custom controls: {id: boolean} for a check button,
// {id: itemId} for a combo box.
bool ReadControlStates(const Napi::Value& value,
                       std::map<DWORD, sim::Answer::ControlState>* states) {
  // A missing `controls` field arrives here as undefined and means that the user changed nothing.
  if (!value.IsObject()) return true;
  Napi::Object object = value.As<Napi::Object>();
  Napi::Array ids = object.GetPropertyNames();
  for (uint32_t i = 0; i < ids.Length(); ++i) {
    Napi::Value key = ids.Get(i);
    Napi::Value state = object.Get(key);
    // Property keys are text even when the script wrote numbers, so {7: true} arrives as "7" and
    // is parsed back to 7. A key that does not start with a number reads as 0.
    DWORD id = static_cast<DWORD>(
        std::strtoul(key.ToString().Utf8Value().c_str(), nullptr, 10));
    sim::Answer::ControlState entry;
    // The value's type alone decides the control's kind; whether the dialog has such a control
    // under that id is not checked here.
    if (state.IsBoolean()) {
      entry.isCheck = true;
      entry.checked = state.As<Napi::Boolean>().Value();
    } else if (state.IsNumber()) {
      entry.isCheck = false;
      entry.item = state.As<Napi::Number>().Uint32Value();
    } else {
      // Entries read before the bad one stay in the map. ScriptAnswer then throws and drops its
      // whole answer, so they do not reach the simulator.
      return false;
    }
    (*states)[id] = entry;
  }
  return true;
}

// answer({kind: 'choose'|'cancel'|'fail'|'message', paths, showResult, hold,
//         noWindowFor, prompt, title, fileTypeIndex, controls})
Napi::Value ScriptAnswer(const Napi::CallbackInfo& info) {
  Napi::Object spec = info[0].As<Napi::Object>();
  std::string kind = OptionalString(spec.Get("kind"));
  // A message box's answer, as answerMessage takes it.
  if (kind == "message") return AnswerMessage(info);
  // The answer is built up locally and handed to the simulator as the last step, so a spec refused
  // on the way leaves no half-made answer there.
  sim::Answer answer;
  if (kind == "choose") {
    std::vector<std::string> paths;
    Napi::Array list = spec.Get("paths").As<Napi::Array>();
    for (uint32_t i = 0; i < list.Length(); ++i) {
      paths.push_back(list.Get(i).As<Napi::String>().Utf8Value());
    }
    answer = sim::Choose(std::move(paths));
  } else if (kind == "fail") {
    // The result code is read for this kind alone; the other kinds ignore a showResult field.
    answer = sim::FailShow(ToHresult(spec.Get("showResult")));
  } else if (kind != "cancel") {
    // "cancel" has no branch of its own: the default-constructed answer already stands for it. Any
    // other text, including a missing kind, ends here.
    Napi::TypeError::New(info.Env(), "unknown answer kind")
        .ThrowAsJavaScriptException();
    return Napi::Value();
  }
  // A missing field is undefined, which converts to false, so tests name just the switches they
  // want on.
  answer.hold = spec.Get("hold").ToBoolean().Value();
  // Windows's overwrite question.
  if (spec.Get("prompt").ToBoolean().Value()) {
    answer.prompt = sim::Answer::Prompt::YesNoBox;
  }
  // Set just for a number, so that otherwise the default of sim::Answer remains. The same holds
  // for fileTypeIndex below.
  Napi::Value noWindowFor = spec.Get("noWindowFor");
  if (noWindowFor.IsNumber()) {
    answer.noWindowFor = noWindowFor.As<Napi::Number>().Int32Value();
  }
  answer.title = OptionalString(spec.Get("title"));
  Napi::Value fileTypeIndex = spec.Get("fileTypeIndex");
  if (fileTypeIndex.IsNumber()) {
    answer.fileTypeIndex = fileTypeIndex.As<Napi::Number>().Uint32Value();
  }
  if (!ReadControlStates(spec.Get("controls"), &answer.controls)) {
    Napi::TypeError::New(info.Env(),
                         "a control's state is a boolean or an item id")
        .ThrowAsJavaScriptException();
    return Napi::Value();
  }
  sim::ScriptAnswer(std::move(answer));
  return info.Env().Undefined();
}

// Called without an argument, it passes the empty string on.
Napi::Value Release(const Napi::CallbackInfo& info) {
  sim::Release(OptionalString(info[0]));
  return info.Env().Undefined();
}

// The switch has no default case, so a compiler that checks enum switches can report a kind added
// later. Such a kind would read as "unknown" in script.
const char* ControlKind(sim::ShownControl::Kind kind) {
  switch (kind) {
    case sim::ShownControl::Kind::Check:
      return "check";
    case sim::ShownControl::Kind::Group:
      return "group";
    case sim::ShownControl::Kind::Combo:
      return "combo";
  }
  return "unknown";
}

// The fields of an entry depend on the control's kind: a combo box has `items` and `selected` but
// no `label`, the others have a `label`, and a check button also has `checked`. Tests should look
// at `kind` first.
Napi::Array ToControls(Napi::Env env,
                       const std::vector<sim::ShownControl>& controls) {
  Napi::Array result = Napi::Array::New(env, controls.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    const sim::ShownControl& control = controls[i];
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("kind", ControlKind(control.kind));
    entry.Set("id", control.id);
    if (control.kind == sim::ShownControl::Kind::Combo) {
      Napi::Array items = Napi::Array::New(env, control.items.size());
      for (size_t k = 0; k < control.items.size(); ++k) {
        Napi::Object item = Napi::Object::New(env);
        item.Set("id", control.items[k].id);
        item.Set("label", control.items[k].label);
        items.Set(static_cast<uint32_t>(k), item);
      }
      entry.Set("items", items);
      // Null tells "nothing selected" apart from a selected item whose id is 0.
      entry.Set("selected",
                control.hasSelection
                    ? Napi::Value(Napi::Number::New(env, control.selected))
                    : env.Null());
    } else {
      entry.Set("label", control.label);
    }
    if (control.kind == sim::ShownControl::Kind::Check) {
      entry.Set("checked", control.checked);
    }
    // Left out for a control outside a group, so script sees undefined there and not some group
    // id.
    if (control.inGroup) entry.Set("group", control.group);
    result.Set(static_cast<uint32_t>(i), entry);
  }
  return result;
}

// Gives just the number, without building the objects that Shown makes for each dialog.
Napi::Value Showing(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), sim::ShowingCount());
}

// Works on its own copy of the dialog list, so the result is a snapshot: a dialog that changes or
// closes later does not alter objects already given to script.
Napi::Value Shown(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::vector<sim::ShownDialog> dialogs = sim::ShownDialogs();
  Napi::Array result = Napi::Array::New(env, dialogs.size());
  for (size_t i = 0; i < dialogs.size(); ++i) {
    const sim::ShownDialog& dialog = dialogs[i];
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("kind", dialog.kind);
    Napi::Array types = Napi::Array::New(env, dialog.fileTypes.size());
    for (size_t t = 0; t < dialog.fileTypes.size(); ++t) {
      Napi::Object type = Napi::Object::New(env);
      type.Set("name", dialog.fileTypes[t].name);
      type.Set("pattern", dialog.fileTypes[t].pattern);
      types.Set(static_cast<uint32_t>(t), type);
    }
    entry.Set("fileTypes", types);
    entry.Set("fileTypeIndex", dialog.fileTypeIndex);
    // Null means that no default extension was set, which differs from one set to the empty
    // string. `fileName` below keeps the same distinction.
    entry.Set("defaultExtension",
              dialog.hasDefaultExtension
                  ? Napi::Value(Napi::String::New(env, dialog.defaultExtension))
                  : env.Null());
    entry.Set("defaultFolder", dialog.defaultFolder);
    entry.Set("fileName", dialog.hasFileName ? Napi::Value(Napi::String::New(
                                                   env, dialog.fileName))
                                             : env.Null());
    entry.Set("options", static_cast<double>(dialog.options));
    entry.Set("title", dialog.title);
    entry.Set("okLabel", dialog.okLabel);
    entry.Set("cancelLabel", dialog.cancelLabel);
    // The owner is given as a number, whereas createWindow gives a bigint, so a test must convert
    // one of them before comparing with ===. A double holds integers exactly up to 2^53.
    entry.Set("owner", static_cast<double>(dialog.owner));
    entry.Set("clientGuid", dialog.clientGuid);
    entry.Set("startFolder", dialog.startFolder);
    entry.Set("controls", ToControls(env, dialog.controls));
    result.Set(static_cast<uint32_t>(i), entry);
  }
  return result;
}

Napi::Value Journal(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  // The sim:: prefix matters: the wrapper has the same name, and unqualified the call would mean
  // this function. That holds for Release, Audit, Reset and the other wrappers named like their
  // simulator call.
  std::vector<sim::Call> calls = sim::Journal();
  Napi::Array result = Napi::Array::New(env, calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("thread", calls[i].thread);
    entry.Set("object", calls[i].object);
    entry.Set("operation", calls[i].operation);
    entry.Set("args", ToArray(env, calls[i].args));
    // `result` is the described form of the code, and `text` describes the whole call, so a test
    // can compare single fields or one line.
    entry.Set("result", sim::DescribeResult(calls[i].result));
    entry.Set("text", sim::Describe(calls[i]));
    result.Set(static_cast<uint32_t>(i), entry);
  }
  return result;
}

Napi::Value Audit(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  sim::Audit audit = sim::TakeAudit();
  std::string problems;
  // This fills `problems` as well as giving the verdict, so it must run before either is put into
  // the result. Both come from the same audit as the counts below.
  bool clean = sim::AuditIsClean(audit, &problems);
  Napi::Object result = Napi::Object::New(env);
  result.Set("liveObjects", audit.liveObjects);
  result.Set("coTaskMemBlocks", audit.coTaskMemBlocks);
  result.Set("backendHeapBlocks", audit.backendHeapBlocks);
  result.Set("bindingHeapBlocks", audit.bindingHeapBlocks);
  result.Set("hooks", audit.hooks);
  result.Set("timers", audit.timers);
  result.Set("postedMessages", audit.postedMessages);
  result.Set("activationContexts", audit.activationContexts);
  result.Set("activeContexts", audit.activeContexts);
  result.Set("loadedLibraries", audit.loadedLibraries);
  // Starts and ends are kept apart for each entry, so a test can see which thread's counts do not
  // match, which one total would hide.
  Napi::Array apartments = Napi::Array::New(env, audit.apartments.size());
  for (size_t i = 0; i < audit.apartments.size(); ++i) {
    Napi::Object apartment = Napi::Object::New(env);
    apartment.Set("thread", audit.apartments[i].thread);
    apartment.Set("starts", audit.apartments[i].starts);
    apartment.Set("ends", audit.apartments[i].ends);
    apartment.Set("changedMode", audit.apartments[i].changedMode);
    apartments.Set(static_cast<uint32_t>(i), apartment);
  }
  result.Set("apartments", apartments);
  result.Set("violations", ToArray(env, audit.violations));
  result.Set("clean", clean);
  result.Set("problems", problems);
  return result;
}

Napi::Value Reset(const Napi::CallbackInfo& info) {
  sim::Reset();
  return info.Env().Undefined();
}

// Takes a text, a 32-bit number and a result code; the code goes through ToHresult, so either
// spelling of it works.
Napi::Value FailCall(const Napi::CallbackInfo& info) {
  sim::FailCall(OptionalString(info[0]),
                info[1].As<Napi::Number>().Int32Value(), ToHresult(info[2]));
  return info.Env().Undefined();
}

// The heap is chosen as in ToHeap, so a misspelt name makes the failure apply to the backend's
// heap.
Napi::Value FailAllocation(const Napi::CallbackInfo& info) {
  sim::FailAllocation(ToHeap(info[0]), info[1].As<Napi::Number>().Int32Value());
  return info.Env().Undefined();
}

// Counts for one heap at a time; without an argument that is the backend's.
Napi::Value AllocationCount(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), sim::AllocationCount(ToHeap(info[0])));
}

// The argument is taken by truthiness, so a call without one passes false. SetRecording does the
// same.
Napi::Value WithholdFileDialog2(const Napi::CallbackInfo& info) {
  sim::WithholdFileDialog2(info[0].ToBoolean().Value());
  return info.Env().Undefined();
}

Napi::Value SetRecording(const Napi::CallbackInfo& info) {
  sim::SetRecording(info[0].ToBoolean().Value());
  return info.Env().Undefined();
}

// A first argument that is not a string is passed on as the empty string, without an exception.
Napi::Value SetParsingResult(const Napi::CallbackInfo& info) {
  sim::SetParsingResult(OptionalString(info[0]), ToHresult(info[1]));
  return info.Env().Undefined();
}

// A bigint carries all 64 bits of a handle, where a number is exact just up to 2^53. ToWindow
// turns it back into the same handle.
Napi::Value CreateTestWindow(const Napi::CallbackInfo& info) {
  HWND window = sim::CreateWindow();
  return Napi::BigInt::New(
      info.Env(), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window)));
}

Napi::Value DestroyTestWindow(const Napi::CallbackInfo& info) {
  sim::DestroyWindow(ToWindow(info[0]));
  return info.Env().Undefined();
}

Napi::Value TestWindowEnabled(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), sim::WindowEnabled(ToWindow(info[0])));
}

// The host-module decision with look-ups that a test chooses:
// resolveHostModule(notification, libraryName, libnodeLoaded) gives
// 'libnode', 'main' or null.
char g_libnode;
// The two variables serve by their addresses alone; their contents are not used. Distinct objects
// have distinct addresses, which is how ResolveHost tells which look-up supplied the module.
char g_mainExecutable;
void* FakeLibnode() { return &g_libnode; }
void* NoLibnode() { return nullptr; }
void* FakeMainExecutable() { return &g_mainExecutable; }

Napi::Value ResolveHost(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string name = OptionalString(info[1]);
  // A name that is not a string is passed as null, so a test can tell "no name" from an empty one.
  // The pointer refers to the local `name`, which lives until this function returns.
  void* module =
      ResolveHostModule(info[0].As<Napi::Number>().Uint32Value(),
                        info[1].IsString() ? name.c_str() : nullptr,
                        info[2].ToBoolean().Value() ? FakeLibnode : NoLibnode,
                        FakeMainExecutable);
  // Null and any pointer other than the two markers both reach script as null.
  if (module == &g_libnode) return Napi::String::New(env, "libnode");
  if (module == &g_mainExecutable) return Napi::String::New(env, "main");
  return env.Null();
}

}  // namespace

// Collects the controls on one object that becomes the `__sim` export, apart from the six dialog
// functions. The module's entry calls it for each environment, in builds with TESSALY_SIM defined.
void RegisterSimControl(Napi::Env env, Napi::Object exports) {
  Napi::Object control = Napi::Object::New(env);
  control.Set("reset", Napi::Function::New(env, Reset));
  control.Set("answer", Napi::Function::New(env, ScriptAnswer));
  control.Set("release", Napi::Function::New(env, Release));
  control.Set("showing", Napi::Function::New(env, Showing));
  control.Set("shown", Napi::Function::New(env, Shown));
  control.Set("journal", Napi::Function::New(env, Journal));
  control.Set("audit", Napi::Function::New(env, Audit));
  control.Set("failCall", Napi::Function::New(env, FailCall));
  control.Set("failAllocation", Napi::Function::New(env, FailAllocation));
  control.Set("allocationCount", Napi::Function::New(env, AllocationCount));
  control.Set("withholdFileDialog2",
              Napi::Function::New(env, WithholdFileDialog2));
  control.Set("setParsingResult", Napi::Function::New(env, SetParsingResult));
  control.Set("setRecording", Napi::Function::New(env, SetRecording));
  control.Set("resolveHostModule", Napi::Function::New(env, ResolveHost));
  control.Set("createWindow", Napi::Function::New(env, CreateTestWindow));
  control.Set("destroyWindow", Napi::Function::New(env, DestroyTestWindow));
  control.Set("isWindowEnabled", Napi::Function::New(env, TestWindowEnabled));
  // These two receive the same control object, so what they set on it appears under `__sim` too,
  // and a name used above would be overwritten.
  RegisterSimChanges(env, control);
  RegisterSimMessages(env, control);
  exports.Set("__sim", control);

  // A child process that ends itself leaves its audit where the test said.
  const char* exitAudit = getenv("TESSALY_SIM_EXIT_AUDIT");
  // An unset variable and an empty one both mean that no audit is written at exit.
  if (exitAudit != nullptr && exitAudit[0] != 0) {
    sim::WriteAuditAtExit(exitAudit);
  }
}
