// The steps every dialog of the Shell shares once its record's texts are in
// UTF-16: the copies of those texts, the dialog object, its options and
// labels, showing it, and taking what the user chose.

#include "pkr_win_dialog.h"

#include <mutex>

#include "pkr.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

namespace {

const HRESULT kUserCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// Frees a UTF-16 copy that may be absent.
void FreeIfPresent(WCHAR* text) {
  if (text != nullptr) PKRi_Free(text);
}

// Copies an optional input text. A copy that fails leaves the text absent;
// the call goes on without that setting.
WCHAR* CopyOptionalText(const char* text) {
  WCHAR* copy = nullptr;
  if (text != nullptr) PKRi_Utf8ToWide(text, &copy);
  return copy;
}

// Copies the default folder and turns every forward slash into a backslash.
WCHAR* CopyDefaultPath(const char* text) {
  WCHAR* copy = CopyOptionalText(text);
  if (PKRi_IsPresent(copy)) {
    for (WCHAR* p = copy; *p != 0; ++p) {
      if (*p == PKRI_WIDE('/')) *p = PKRI_WIDE('\\');
    }
  }
  return copy;
}

// Options, title, accept label and cancel label, in this order; the first
// that fails ends the set-up with its message.
DialogResult ApplyOptionsAndLabels(IFileDialog* dialog,
                                   const DialogShape& shape, const WCHAR* title,
                                   const WCHAR* acceptLabel,
                                   const WCHAR* cancelLabel) {
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options))) {
    PKRi_SetError(msg::kGetOptionsFailed);
    return Failed;
  }
  options = PKRi_ExtraOptions(options | shape.addedFlags, shape.save);
  if (FAILED(dialog->SetOptions(options))) {
    PKRi_SetError(msg::kSetOptionsFailed);
    return Failed;
  }
  if (PKRi_IsPresent(title) && FAILED(dialog->SetTitle(title))) {
    PKRi_SetError(msg::kSetTitleFailed);
    return Failed;
  }
  if (PKRi_IsPresent(acceptLabel) &&
      FAILED(dialog->SetOkButtonLabel(acceptLabel))) {
    PKRi_SetError(msg::kSetAcceptLabelFailed);
    return Failed;
  }
  if (PKRi_IsPresent(cancelLabel)) {
    // Without IFileDialog2 the system has no cancel label to set: skip it.
    IFileDialog2* dialog2 = nullptr;
    if (SUCCEEDED(dialog->QueryInterface(IID_IFileDialog2,
                                         reinterpret_cast<void**>(&dialog2)))) {
      HRESULT hr = dialog2->SetCancelButtonLabel(cancelLabel);
      if (FAILED(hr)) PKRi_SetError(msg::kSetCancelLabelFailed);
      dialog2->Release();
      if (FAILED(hr)) return Failed;
    }
  }
  return Chosen;
}

// Shows the dialog; returns when the user, or the thread's closer, has
// closed it.
DialogResult ShowDialog(IFileDialog* dialog, const WindowHandle& parentWindow) {
  HRESULT hr = S_OK;
  DialogResult shown =
      PKRi_ShowDialog(dialog, PKRi_OwnerWindow(parentWindow), &hr);
  if (shown != Chosen) return shown;
  if (hr == kUserCancelled) return Cancelled;
  if (FAILED(hr)) {
    PKRi_SetError(msg::kShowFailed);
    return Failed;
  }
  return Chosen;
}

}  // namespace

WideTexts PKRi_CopyTexts(const char* defaultPath, const char* defaultName,
                         const char* title, const char* acceptLabel,
                         const char* cancelLabel) {
  WideTexts texts;
  texts.defaultPath = CopyDefaultPath(defaultPath);
  texts.defaultName = CopyOptionalText(defaultName);
  texts.title = CopyOptionalText(title);
  texts.acceptLabel = CopyOptionalText(acceptLabel);
  texts.cancelLabel = CopyOptionalText(cancelLabel);
  return texts;
}

void PKRi_FreeTexts(WideTexts* texts) {
  FreeIfPresent(texts->cancelLabel);
  FreeIfPresent(texts->acceptLabel);
  FreeIfPresent(texts->title);
  FreeIfPresent(texts->defaultName);
  FreeIfPresent(texts->defaultPath);
}

HWND PKRi_OwnerWindow(const WindowHandle& parentWindow) {
  return parentWindow.kind == 1 ? static_cast<HWND>(parentWindow.handle)
                                : nullptr;
}

// Creates a dialog object; records the message when the Shell has none.
DialogResult PKRi_CreateDialogObject(REFCLSID classId, REFIID interfaceId,
                                     void** outDialog) {
  HRESULT hr =
      CoCreateInstance(classId, nullptr, CLSCTX_ALL, interfaceId, outDialog);
  if (FAILED(hr)) {
    PKRi_SetError(msg::kCreateDialogFailed);
    return Failed;
  }
  return Chosen;
}

// Takes the one chosen item's display name; the item is released before
// returning. The path is the Shell's block, freed with CoTaskMemFree.
DialogResult PKRi_TakeChosenPath(IFileDialog* dialog, SIGDN form,
                                 WCHAR** outPath) {
  IShellItem* item = nullptr;
  if (FAILED(dialog->GetResult(&item))) {
    PKRi_SetError(msg::kGetResultFailed);
    return Failed;
  }
  WCHAR* path = nullptr;
  DialogResult result = Chosen;
  if (FAILED(item->GetDisplayName(form, &path))) {
    PKRi_SetError(msg::kGetResultPathFailed);
    result = Failed;
  } else {
    *outPath = path;
  }
  item->Release();
  return result;
}

// Takes the array of chosen items; its reference passes to the caller.
DialogResult PKRi_TakeChosenSet(IFileOpenDialog* dialog, PathSet* outPaths) {
  IShellItemArray* items = nullptr;
  if (FAILED(dialog->GetResults(&items))) {
    PKRi_SetError(msg::kGetResultsFailed);
    return Failed;
  }
  *outPaths = reinterpret_cast<PathSet>(items);
  return Chosen;
}

// Converts the Shell's UTF-16 path into the caller's new UTF-8 path and frees
// the Shell's block whatever the conversion gave.
DialogResult PKRi_DeliverPath(WCHAR* filePath, char** outPath) {
  DialogResult result = PKRi_WideToUtf8(filePath, outPath);
  PKRI_CHECK(filePath);
  CoTaskMemFree(filePath);
  return result;
}

// The sequence shared by every dialog once it exists: the options, labels
// and extras (under the set-up lock, which the caller holds), then Show
// outside it, and what the user left besides the paths, read before the
// caller takes its result. The custom controls' interface is released
// before returning.
DialogResult PKRi_SetUpAndShow(IFileDialog* dialog,
                               std::unique_lock<std::mutex>& setupLock,
                               const DialogShape& shape, const WCHAR* title,
                               const WCHAR* acceptLabel,
                               const WCHAR* cancelLabel,
                               const WindowHandle& parentWindow,
                               ChosenDetails* chosen) {
  DialogControls controls = {nullptr};
  DialogResult result =
      ApplyOptionsAndLabels(dialog, shape, title, acceptLabel, cancelLabel);
  if (result == Chosen) result = PKRi_SetUpExtras(dialog, &controls);
  setupLock.unlock();
  if (result == Chosen) result = ShowDialog(dialog, parentWindow);
  if (result == Chosen) {
    result = PKRi_ReadDetails(dialog, &controls, shape.filterCount, chosen);
  }
  PKRi_ReleaseControls(&controls);
  return result;
}
