// zenity's and kdialog's arguments for a message box, and the reading of
// how the tool ended. Every value goes in the same argument as its option
// ("--text=..."), so no text of the caller's is ever an argument of its own
// that the tool could take for an option.

#include <stdio.h>
#include <string.h>

#include "pkr_cli_message.h"
#include "pkr_cli_messages.h"
#include "pkr_linux_message.h"

namespace msg = pkr_cli_messages;

namespace {

bool IsPresent(const char* text) { return text != nullptr && text[0] != '\0'; }

// `option` followed by what `append` appends, as one argument.
template <typename Append>
bool AddArgument(CliArguments* args, const char* option, Append append) {
  LinuxText argument{};
  if (!PKRi_TextAppendString(&argument, option) || !append(&argument)) {
    PKRi_TextFree(&argument);
    return false;
  }
  return args->Take(&argument);
}

bool AddText(CliArguments* args, const char* option, const char* text) {
  return AddArgument(args, option, [&](LinuxText* argument) {
    return PKRi_AppendWellFormedUtf8(argument, text);
  });
}

// The message, and the detail as a paragraph of its own under it: neither
// tool has a place of its own for it.
bool AppendBoxText(LinuxText* text, const MessageBoxOptions& options) {
  bool ok = PKRi_AppendWellFormedUtf8(
      text, options.message != nullptr ? options.message : "");
  if (ok && IsPresent(options.detail)) {
    ok = PKRi_TextAppendString(text, "\n\n") &&
         PKRi_AppendWellFormedUtf8(text, options.detail);
  }
  return ok;
}

bool AddTitle(CliArguments* args, const MessageBoxOptions& options) {
  return AddText(args, "--title=",
                 IsPresent(options.title)
                     ? options.title
                     : PKRi_DefaultMessageTitle(options.type));
}

bool AddOwner(CliArguments* args, uint32_t window) {
  char option[32];
  snprintf(option, sizeof option, "--attach=%u", window);
  return args->Add(option);
}

// --- zenity ------------------------------------------------------------------

// The icon of a box that is not of its own type's kind; "" shows none.
const char* ZenityIcon(uint32_t type) {
  switch (type) {
    case PKR_MESSAGE_INFO:
      return "dialog-information";
    case PKR_MESSAGE_WARNING:
      return "dialog-warning";
    case PKR_MESSAGE_ERROR:
      return "dialog-error";
    case PKR_MESSAGE_QUESTION:
      return "dialog-question";
    default:
      return "";
  }
}

// The one-button box's mode, by type; null where --info shows another
// icon.
const char* ZenityOneButtonMode(uint32_t type) {
  switch (type) {
    case PKR_MESSAGE_INFO:
      return "--info";
    case PKR_MESSAGE_WARNING:
      return "--warning";
    case PKR_MESSAGE_ERROR:
      return "--error";
    default:
      return nullptr;
  }
}

// True when `output` is `label` as sent and a newline, as zenity prints an
// extra button's label; false, and *ok false (recorded), when out of
// memory.
bool IsPrinted(const char* output, size_t length, const char* label, bool* ok) {
  LinuxText sent{};
  *ok = PKRi_AppendWellFormedUtf8(&sent, label);
  bool same = *ok && length == sent.length + 1 && output[sent.length] == '\n' &&
              memcmp(output, sent.data, sent.length) == 0;
  PKRi_TextFree(&sent);
  return same;
}

// True when the two labels reach zenity as the same text; false, and *ok
// false (recorded), when out of memory.
bool SameSent(const char* one, const char* other, bool* ok) {
  LinuxText a{};
  LinuxText b{};
  *ok = PKRi_AppendWellFormedUtf8(&a, one) &&
        PKRi_AppendWellFormedUtf8(&b, other);
  bool same =
      *ok && a.length == b.length && memcmp(a.data, b.data, a.length) == 0;
  PKRi_TextFree(&a);
  PKRi_TextFree(&b);
  return same;
}

// --- kdialog -----------------------------------------------------------------

// A label as Qt shows it exactly: '&' marks an access key, "&&" is one.
bool AppendQtLabel(LinuxText* text, const char* label) {
  LinuxText wellFormed{};
  bool ok = PKRi_AppendWellFormedUtf8(&wellFormed, label);
  for (size_t i = 0; ok && i < wellFormed.length; ++i) {
    char c = wellFormed.data[i];
    ok = (c != '&' || PKRi_TextAppendChar(text, '&')) &&
         PKRi_TextAppendChar(text, c);
  }
  PKRi_TextFree(&wellFormed);
  return ok;
}

bool AddQtLabel(CliArguments* args, const char* option, const char* label) {
  return AddArgument(args, option, [&](LinuxText* argument) {
    return AppendQtLabel(argument, label);
  });
}

bool Warns(uint32_t type) {
  return type == PKR_MESSAGE_WARNING || type == PKR_MESSAGE_ERROR;
}

const char* KdialogMode(const MessageBoxOptions& options) {
  if (options.buttonCount == 1) {
    if (options.type == PKR_MESSAGE_ERROR) return "--error=";
    if (options.type == PKR_MESSAGE_WARNING) return "--sorry=";
    return "--msgbox=";
  }
  if (options.buttonCount == 2) {
    return Warns(options.type) ? "--warningyesno=" : "--yesno=";
  }
  return Warns(options.type) ? "--warningyesnocancel=" : "--yesnocancel=";
}

}  // namespace

bool PKRi_PlanZenityMessage(const MessageBoxOptions& options,
                            ZenityMessagePlan* plan, const char** unable) {
  *unable = nullptr;
  uint32_t count = options.buttonCount;
  uint32_t last = count - 1;
  *plan = ZenityMessagePlan{kZenityOneButton, false, 0, 0, 0};
  if (count == 1) return true;
  if (options.defaultId == last || options.defaultId + 2 == count) {
    *plan = ZenityMessagePlan{kZenityQuestion, options.defaultId != last,
                              count - 2, count - 2, last};
  } else if (options.defaultId == 0) {
    *plan = ZenityMessagePlan{kZenitySwitch, false, count, 0, 0};
  } else {
    *unable = msg::kNoSuchDefault;
    return true;
  }
  // The extra buttons are told apart by the label printed.
  for (uint32_t i = 0; i < plan->extraCount; ++i) {
    for (uint32_t k = i + 1; k < plan->extraCount; ++k) {
      bool ok = true;
      bool same = SameSent(options.buttons[i], options.buttons[k], &ok);
      if (!ok) return false;
      if (same) {
        *unable = msg::kSameLabels;
        return true;
      }
    }
  }
  return true;
}

bool PKRi_ZenityMessageArguments(const MessageBoxOptions& options,
                                 const ZenityMessagePlan& plan,
                                 const CliContext& context,
                                 CliArguments* args) {
  const char* mode = plan.layout == kZenityOneButton
                         ? ZenityOneButtonMode(options.type)
                         : nullptr;
  bool ok = args->Add("zenity") &&
            args->Add(mode != nullptr                   ? mode
                      : plan.layout == kZenityOneButton ? "--info"
                                                        : "--question");
  // The mode's own icon, but where the mode is not the type's.
  bool ownIcon = mode != nullptr || (plan.layout != kZenityOneButton &&
                                     options.type == PKR_MESSAGE_QUESTION);
  ok = ok &&
       (ownIcon || AddText(args, "--icon-name=", ZenityIcon(options.type)));
  ok = ok && AddTitle(args, options) && args->Add("--no-markup") &&
       AddArgument(args, "--text=", [&](LinuxText* text) {
         return AppendBoxText(text, options);
       });
  if (ok && plan.layout == kZenitySwitch) ok = args->Add("--switch");
  for (uint32_t i = 0; ok && i < plan.extraCount; ++i) {
    ok = AddText(args, "--extra-button=", options.buttons[i]);
  }
  if (ok && plan.layout == kZenityQuestion) {
    ok = AddText(args, "--cancel-label=", options.buttons[plan.cancelIndex]) &&
         (!plan.defaultCancel || args->Add("--default-cancel"));
  }
  if (ok && plan.layout != kZenitySwitch) {
    ok = AddText(args, "--ok-label=", options.buttons[plan.okIndex]);
  }
  if (ok && context.zenity3 && context.ownerWindow != 0) {
    ok = AddOwner(args, context.ownerWindow) && args->Add("--modal");
  }
  return ok;
}

DialogResult PKRi_ReadZenityMessageEnd(const MessageBoxOptions& options,
                                       const ZenityMessagePlan& plan, int code,
                                       const char* output, size_t length,
                                       uint32_t* response) {
  if (code == 0 && plan.layout != kZenitySwitch) {
    if (length != 0) return PKRi_Fail(msg::kZenityUnreadable);
    *response = plan.okIndex;
    return Chosen;
  }
  if (code == kZenityMessageCancelCode && plan.layout == kZenityQuestion) {
    if (length != 0) return PKRi_Fail(msg::kZenityUnreadable);
    *response = plan.cancelIndex;
    return Chosen;
  }
  if (code != kZenityMessageEscapeCode) return PKRi_Fail(msg::kZenityError);
  // Escape or the close box, or an extra button by its label.
  if (length == 0) {
    *response = options.cancelId;
    return Chosen;
  }
  for (uint32_t i = 0; i < plan.extraCount; ++i) {
    bool ok = true;
    if (IsPrinted(output, length, options.buttons[i], &ok)) {
      *response = i;
      return Chosen;
    }
    if (!ok) return Failed;
  }
  return PKRi_Fail(msg::kZenityUnreadable);
}

const char* PKRi_KdialogMessageUnable(const MessageBoxOptions& options) {
  uint32_t count = options.buttonCount;
  if (count > 3) return msg::kTooManyButtons;
  if (options.defaultId != 0) return msg::kNoSuchDefault;
  if (options.cancelId != count - 1) return msg::kNoSuchCancel;
  return nullptr;
}

bool PKRi_KdialogMessageArguments(const MessageBoxOptions& options,
                                  const CliContext& context,
                                  CliArguments* args) {
  static const char* const kLabelOptions[] = {
      "--yes-label=", "--no-label=", "--cancel-label="};
  bool ok = args->Add("kdialog") && AddTitle(args, options) &&
            (context.ownerWindow == 0 || AddOwner(args, context.ownerWindow));
  // One button shows kdialog's own OK.
  for (uint32_t i = 0; ok && options.buttonCount > 1 && i < options.buttonCount;
       ++i) {
    ok = AddQtLabel(args, kLabelOptions[i], options.buttons[i]);
  }
  return ok && AddArgument(args, KdialogMode(options), [&](LinuxText* text) {
           return AppendBoxText(text, options);
         });
}

DialogResult PKRi_ReadKdialogMessageEnd(const MessageBoxOptions& options,
                                        int code, const char* output,
                                        size_t length, uint32_t* response) {
  (void)output;
  if (code < 0 || static_cast<uint32_t>(code) >= options.buttonCount) {
    return PKRi_Fail(msg::kKdialogError);
  }
  if (length != 0) return PKRi_Fail(msg::kKdialogUnreadable);
  *response = static_cast<uint32_t>(code);
  return Chosen;
}
