// Test-only control of the stand-in's message boxes from JavaScript; see
// pkr-ext/sim/sim_message_control.h.

#include <string>

#include "pkr_win_internal.h"
#include "sim_control_export.h"
#include "sim_message_control.h"

namespace {

struct NamedWay {
  const char* name;
  sim::MessageAnswer::Way way;
};
// These are the words a test may give as `way`; AnswerMessage throws a TypeError for any other.
const NamedWay kWays[] = {
    {"button", sim::MessageAnswer::Way::Button},
    {"return", sim::MessageAnswer::Way::Return},
    {"escape", sim::MessageAnswer::Way::Escape},
    {"close", sim::MessageAnswer::Way::CloseBox},
    {"fail", sim::MessageAnswer::Way::Fail},
};

}  // namespace

// answerMessage({way: 'button'|'return'|'escape'|'close'|'fail', button,
//                checkbox (true|false), result, hold, title})
Napi::Value AnswerMessage(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object spec = info[0].As<Napi::Object>();
  // A missing `way` turns into the text "undefined", which matches no name and so ends in the
  // TypeError below.
  std::string way = spec.Get("way").ToString().Utf8Value();
  // Settings that the test leaves out, or gives with another type, keep the defaults of
  // MessageAnswer, which is why a type test guards most of the stores below.
  sim::MessageAnswer answer;
  bool known = false;
  for (const NamedWay& named : kWays) {
    if (way == named.name) {
      answer.way = named.way;
      known = true;
    }
  }
  if (!known) {
    Napi::TypeError::New(env, "unknown way out of a message box")
        .ThrowAsJavaScriptException();
    return Napi::Value();
  }
  Napi::Value button = spec.Get("button");
  if (button.IsNumber())
    answer.button = button.As<Napi::Number>().Uint32Value();
  Napi::Value checkbox = spec.Get("checkbox");
  // Only a real boolean is stored, so leaving the check box out is not the same as giving false.
  if (checkbox.IsBoolean()) {
    answer.checkbox = checkbox.As<Napi::Boolean>().Value() ? 1 : 0;
  }
  Napi::Value result = spec.Get("result");
  if (result.IsNumber()) {
    // Failure codes are often written unsigned in JavaScript and do not fit a signed 32-bit
    // number. Reading 64 bits and then narrowing keeps the bit pattern: 0x80004005, read as
    // 2147500037, becomes -2147467259.
    answer.result =
        static_cast<HRESULT>(result.As<Napi::Number>().Int64Value());
  }
  // Unlike the others this is stored every time: a missing `hold` is undefined, which converts to
  // false.
  answer.hold = spec.Get("hold").ToBoolean().Value();
  Napi::Value title = spec.Get("title");
  if (title.IsString()) answer.title = title.As<Napi::String>().Utf8Value();
  sim::ScriptMessageAnswer(std::move(answer));
  return env.Undefined();
}

namespace {

// What each message box was given: {flags, commonButtons, title (null when
// none), mainInstruction, content (null when none), icon, buttons: [{id,
// label}], defaultButton, verificationText (null when none), owner (a
// bigint, 0n for none), hasCallback}.
Napi::Value MessageBoxes(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::vector<sim::ShownMessageBox> boxes = sim::ShownMessageBoxes();
  Napi::Array list = Napi::Array::New(env, boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const sim::ShownMessageBox& box = boxes[i];
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("flags", box.flags);
    entry.Set("commonButtons", box.commonButtons);
    // The flag decides and not the text, so a test can tell a box without a title (null) from one
    // with an empty title.
    entry.Set("title", box.hasTitle
                           ? Napi::Value(Napi::String::New(env, box.title))
                           : env.Null());
    entry.Set("mainInstruction", box.mainInstruction);
    entry.Set("content", box.hasContent
                             ? Napi::Value(Napi::String::New(env, box.content))
                             : env.Null());
    entry.Set("icon", box.icon);
    Napi::Array buttons = Napi::Array::New(env, box.buttons.size());
    for (size_t b = 0; b < box.buttons.size(); ++b) {
      Napi::Object button = Napi::Object::New(env);
      button.Set("id", box.buttons[b].id);
      button.Set("label", box.buttons[b].label);
      buttons.Set(static_cast<uint32_t>(b), button);
    }
    entry.Set("buttons", buttons);
    entry.Set("defaultButton", box.defaultButton);
    entry.Set("verificationText",
              box.hasVerification
                  ? Napi::Value(Napi::String::New(env, box.verificationText))
                  : env.Null());
    // A handle can be 64 bits wide, and a JavaScript number is exact only up to 2^53, so a BigInt
    // carries it whole.
    entry.Set("owner",
              Napi::BigInt::New(env, static_cast<uint64_t>(box.owner)));
    entry.Set("hasCallback", box.hasCallback);
    list.Set(static_cast<uint32_t>(i), entry);
  }
  return list;
}

// The argument is converted, not checked: any truthy value counts as true, and a call without one
// passes false.
Napi::Value WithholdCommonControls6(const Napi::CallbackInfo& info) {
  sim::WithholdCommonControls6(info[0].ToBoolean().Value());
  return info.Env().Undefined();
}

Napi::Value WithholdManifest(const Napi::CallbackInfo& info) {
  sim::WithholdManifest(info[0].ToBoolean().Value());
  return info.Env().Undefined();
}

// forgetCommonControls(): the backend lets go of the common controls 6 it
// keeps, so that the next message box makes them as a process's first one
// does; true once unloaded.
Napi::Value ForgetCommonControls(const Napi::CallbackInfo& info) {
  // Any result other than Chosen reaches the test as false, not as an exception, so the test has
  // to look at the return value.
  return Napi::Boolean::New(info.Env(), PKRi_ForgetCommonControls() == Chosen);
}

}  // namespace

// The functions are made without a data pointer, so nothing has to be freed when the environment
// ends.
void RegisterSimMessages(Napi::Env env, Napi::Object control) {
  control.Set("answerMessage", Napi::Function::New(env, AnswerMessage));
  control.Set("messageBoxes", Napi::Function::New(env, MessageBoxes));
  control.Set("withholdCommonControls6",
              Napi::Function::New(env, WithholdCommonControls6));
  control.Set("withholdManifest", Napi::Function::New(env, WithholdManifest));
  control.Set("forgetCommonControls",
              Napi::Function::New(env, ForgetCommonControls));
}
