// Building the FileChooser call: OpenFile or SaveFile with the options that
// carry each of the dialog's settings.

#include "pkr_portal_call.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "pkr_filters.h"
#include "pkr_linux_messages.h"
#include "pkr_portal_messages.h"

namespace {

// Appends values to a message, nesting containers on a stack. After the
// first failure every step does nothing and Finish() abandons what is open,
// as libdbus requires before the message is freed.
class MessageWriter {
 public:
  MessageWriter(const PortalDbus& dbus, DBusMessage* message) : dbus_(dbus) {
    dbus_.dbus_message_iter_init_append(message, &stack_[0]);
  }

  void Open(int type, const char* signature) {
    if (!ok_) return;
    ok_ = dbus_.dbus_message_iter_open_container(
        &stack_[depth_], type, signature, &stack_[depth_ + 1]);
    if (ok_) ++depth_;
  }

  void Close() {
    if (!ok_) return;
    --depth_;
    ok_ = dbus_.dbus_message_iter_close_container(&stack_[depth_],
                                                  &stack_[depth_ + 1]);
    // A failed close has released the container already.
  }

  // `text` must be well-formed UTF-8.
  void String(const char* text) { Basic(DBUS_TYPE_STRING, &text); }
  void Uint32(uint32_t value) { Basic(DBUS_TYPE_UINT32, &value); }
  void Boolean(bool value) {
    dbus_bool_t flag = value ? TRUE : FALSE;
    Basic(DBUS_TYPE_BOOLEAN, &flag);
  }
  // A byte array holding the text and its terminator.
  void ByteString(const char* text) {
    Open(DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE_AS_STRING);
    if (ok_) {
      const char* bytes = text;
      ok_ = dbus_.dbus_message_iter_append_fixed_array(
          &stack_[depth_], DBUS_TYPE_BYTE, &bytes,
          static_cast<int>(strlen(text) + 1));
    }
    Close();
  }

  // One entry of the a{sv} options: its key and a variant of `signature`,
  // closed again with EndOption.
  void BeginOption(const char* key, const char* signature) {
    Open(DBUS_TYPE_DICT_ENTRY, nullptr);
    String(key);
    Open(DBUS_TYPE_VARIANT, signature);
  }
  void EndOption() {
    Close();
    Close();
  }

  // Records the failure; true when every step succeeded.
  bool Finish() {
    if (!ok_) {
      for (; depth_ > 0; --depth_) {
        dbus_.dbus_message_iter_abandon_container(&stack_[depth_ - 1],
                                                  &stack_[depth_]);
      }
      PKRi_SetError(pkr_linux_messages::kOutOfMemory);
    }
    return ok_;
  }

  // A step that could not be done: the message is not sent.
  void Fail() { ok_ = false; }

 private:
  // The deepest nesting written: options, entry, variant, filter list,
  // filter, patterns, pattern (and likewise choices, choice, items, item).
  static constexpr int kMaxDepth = 8;

  void Basic(int type, const void* value) {
    if (ok_)
      ok_ = dbus_.dbus_message_iter_append_basic(&stack_[depth_], type, value);
  }

  const PortalDbus& dbus_;
  DBusMessageIter stack_[kMaxDepth];
  int depth_ = 0;
  bool ok_ = true;
};

// Appends `text` made well-formed, through a scratch text.
void WellFormedString(MessageWriter* writer, const char* text) {
  LinuxText copy{};
  if (PKRi_AppendWellFormedUtf8(&copy, text)) {
    writer->String(copy.data);
  } else {
    writer->Fail();
  }
  PKRi_TextFree(&copy);
}

bool IsPresent(const char* text) { return text != nullptr && text[0] != '\0'; }

// One filter: (s name, a(us) patterns), each pattern (0: glob, text).
void WriteFilter(MessageWriter* writer, const char* name, const char* spec) {
  writer->Open(DBUS_TYPE_STRUCT, nullptr);
  WellFormedString(writer, name);
  writer->Open(DBUS_TYPE_ARRAY, "(us)");
  LinuxText extensions{};
  if (!PKRi_AppendWellFormedUtf8(&extensions, spec)) writer->Fail();
  FilterSpecWalk<char> walk(extensions.data);
  const char* extension = nullptr;
  size_t length = 0;
  while (walk.Next(&extension, &length)) {
    LinuxText pattern{};
    if (!PKRi_AppendExtensionPattern(&pattern, extension, length)) {
      writer->Fail();
    }
    writer->Open(DBUS_TYPE_STRUCT, nullptr);
    writer->Uint32(0);
    writer->String(pattern.data != nullptr ? pattern.data : "");
    writer->Close();
    PKRi_TextFree(&pattern);
  }
  PKRi_TextFree(&extensions);
  writer->Close();
  writer->Close();
}

// The caller's filters, then "All files", which matches every name.
void WriteFilters(MessageWriter* writer, const LinuxDialog& dialog) {
  writer->BeginOption("filters", "a(sa(us))");
  writer->Open(DBUS_TYPE_ARRAY, "(sa(us))");
  for (uint32_t i = 0; i < dialog.filterCount; ++i) {
    WriteFilter(writer, dialog.filterList[i].name, dialog.filterList[i].spec);
  }
  writer->Open(DBUS_TYPE_STRUCT, nullptr);
  writer->String(PKRI_ALL_FILES_NAME);
  writer->Open(DBUS_TYPE_ARRAY, "(us)");
  writer->Open(DBUS_TYPE_STRUCT, nullptr);
  writer->Uint32(0);
  writer->String("*");
  writer->Close();
  writer->Close();
  writer->Close();
  writer->Close();
  writer->EndOption();
  if (dialog.filterCount > 0) {
    // The filter selected when the dialog opens: the first, unless the
    // extras name another.
    uint32_t current = 0;
    if (dialog.extras != nullptr &&
        dialog.extras->filterIndex != PKR_NO_FILTER_INDEX) {
      current = dialog.extras->filterIndex;
    }
    writer->BeginOption("current_filter", "(sa(us))");
    WriteFilter(writer, dialog.filterList[current].name,
                dialog.filterList[current].spec);
    writer->EndOption();
  }
}

// The check boxes and lists: a(ssa(ss)s), each (id, label, items,
// initial); a check box has no items and "true" or "false" for its
// initial value, a list names its initial item's id. The labels are shown
// as given: the portal's GTK backend reads no mnemonics in them.
void WriteChoices(MessageWriter* writer, const DialogExtras& extras) {
  writer->BeginOption("choices", "a(ssa(ss)s)");
  writer->Open(DBUS_TYPE_ARRAY, "(ssa(ss)s)");
  for (uint32_t i = 0; i < extras.choiceCount; ++i) {
    const DialogChoice& choice = extras.choices[i];
    writer->Open(DBUS_TYPE_STRUCT, nullptr);
    WellFormedString(writer, choice.id);
    WellFormedString(writer, choice.label);
    writer->Open(DBUS_TYPE_ARRAY, "(ss)");
    for (uint32_t j = 0; j < choice.itemCount; ++j) {
      writer->Open(DBUS_TYPE_STRUCT, nullptr);
      WellFormedString(writer, choice.items[j].id);
      WellFormedString(writer, choice.items[j].label);
      writer->Close();
    }
    writer->Close();
    WellFormedString(writer, PKRi_PortalChoiceInitial(choice));
    writer->Close();
  }
  writer->Close();
  writer->EndOption();
}

void WriteOptions(MessageWriter* writer, const LinuxDialog& dialog,
                  const char* token) {
  writer->Open(DBUS_TYPE_ARRAY, "{sv}");
  writer->BeginOption("handle_token", DBUS_TYPE_STRING_AS_STRING);
  writer->String(token);
  writer->EndOption();
  if (IsPresent(dialog.acceptLabel)) {
    LinuxText label{};
    if (!PKRi_AppendAcceptLabel(&label, dialog.acceptLabel)) writer->Fail();
    writer->BeginOption("accept_label", DBUS_TYPE_STRING_AS_STRING);
    writer->String(label.data != nullptr ? label.data : "");
    writer->EndOption();
    PKRi_TextFree(&label);
  }
  if (dialog.method == kOpenFile && dialog.multiple) {
    writer->BeginOption("multiple", DBUS_TYPE_BOOLEAN_AS_STRING);
    writer->Boolean(true);
    writer->EndOption();
  }
  if (dialog.method == kOpenFile && dialog.directory) {
    writer->BeginOption("directory", DBUS_TYPE_BOOLEAN_AS_STRING);
    writer->Boolean(true);
    writer->EndOption();
  }
  if (!dialog.directory) WriteFilters(writer, dialog);
  if (dialog.method == kSaveFile && IsPresent(dialog.name)) {
    writer->BeginOption("current_name", DBUS_TYPE_STRING_AS_STRING);
    WellFormedString(writer, dialog.name);
    writer->EndOption();
  }
  if (dialog.folder != nullptr) {
    // Honoured by SaveFile, and by OpenFile from version 4 of the interface;
    // an older OpenFile ignores it.
    writer->BeginOption("current_folder", "ay");
    writer->ByteString(dialog.folder);
    writer->EndOption();
  }
  // Without any the call is as it was before choices existed.
  if (dialog.extras != nullptr && dialog.extras->choiceCount > 0) {
    WriteChoices(writer, *dialog.extras);
  }
  writer->Close();
}

}  // namespace

bool PKRi_AppendParentWindow(LinuxText* text, WindowHandle parentWindow) {
  // A window identifier goes as the caller gave it ("x11:HEX" or
  // "wayland:HANDLE"): the portal's own form.
  if (parentWindow.kind == 2 && parentWindow.handle != nullptr) {
    return PKRi_TextAppendString(text,
                                 static_cast<const char*>(parentWindow.handle));
  }
  if (parentWindow.kind != 1) return PKRi_TextAppend(text, "", 0);
  char id[32];
  snprintf(id, sizeof id, "x11:%" PRIxPTR,
           reinterpret_cast<uintptr_t>(parentWindow.handle));
  return PKRi_TextAppendString(text, id);
}

DBusMessage* PKRi_NewPortalCall(const PortalDbus& dbus,
                                const LinuxDialog& dialog, const char* token) {
  DBusMessage* call = dbus.dbus_message_new_method_call(
      kPortalService, kPortalObject, kFileChooserInterface,
      dialog.method == kSaveFile ? "SaveFile" : "OpenFile");
  if (call == nullptr) {
    PKRi_SetError(pkr_linux_messages::kOutOfMemory);
    return nullptr;
  }
  LinuxText parent{};
  bool ok = PKRi_AppendParentWindow(&parent, dialog.parentWindow);
  {
    MessageWriter writer(dbus, call);
    if (!ok) writer.Fail();
    writer.String(parent.data != nullptr ? parent.data : "");
    WellFormedString(&writer, dialog.title != nullptr ? dialog.title : "");
    WriteOptions(&writer, dialog, token);
    ok = writer.Finish();
  }
  PKRi_TextFree(&parent);
  if (!ok) {
    dbus.dbus_message_unref(call);
    return nullptr;
  }
  return call;
}
