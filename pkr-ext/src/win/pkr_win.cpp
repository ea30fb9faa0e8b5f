// The backend's Windows implementation: COM start-up, the last-error text,
// memory and text conversion, dialog set-up, the file and folder dialogs and
// path sets, over the Shell's common item dialogs. Closers, and showing a
// dialog under one, are in pkr_win_closer.cpp.
//
// Every operation releases what it obtained on every way out, in the reverse
// order of obtaining it, and every Shell object is released before the caller
// ends COM with PKR_Quit.

#include <stdio.h>
#include <stdlib.h>

#include <mutex>

#include "pkr.h"
#include "pkr_filters.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

namespace {

// Several dialogs may run at once, each on its own thread, so the last-error
// text and whether PKR_Init started COM belong to the thread: each caller
// reads its own failure and each PKR_Quit ends its own thread's start.
thread_local const char* t_lastError = nullptr;
thread_local bool t_comStarted = false;

// COM start-up and each dialog's creation and set-up run one at a time in the
// process; Show runs outside the lock so that several dialogs stay open at
// once. Without it, two dialogs set up at the same moment can hang inside
// COM.
std::mutex g_setupLock;

const HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kInvalidDrive = HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE);
const HRESULT kUserCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

const WCHAR kAllFilesName[] = PKRI_WIDE(PKRI_ALL_FILES_NAME);
const WCHAR kAllFilesPattern[] = PKRI_WIDE("*.*");

bool IsPresent(const WCHAR* text) { return text != nullptr && text[0] != 0; }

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
  if (IsPresent(copy)) {
    for (WCHAR* p = copy; *p != 0; ++p) {
      if (*p == PKRI_WIDE('/')) *p = PKRI_WIDE('\\');
    }
  }
  return copy;
}

// The UTF-16 copies of a record's texts, each absent where the text was
// absent or could not be copied. defaultName is the save dialog's alone.
struct WideTexts {
  WCHAR* defaultPath;
  WCHAR* defaultName;
  WCHAR* title;
  WCHAR* acceptLabel;
  WCHAR* cancelLabel;
};

WideTexts CopyTexts(const char* defaultPath, const char* defaultName,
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

void FreeTexts(WideTexts* texts) {
  FreeIfPresent(texts->cancelLabel);
  FreeIfPresent(texts->acceptLabel);
  FreeIfPresent(texts->title);
  FreeIfPresent(texts->defaultName);
  FreeIfPresent(texts->defaultPath);
}

WideOpenFileOptions WideOpenOptions(const OpenFileOptions& options,
                                    const WideFilterList& filters,
                                    const WideTexts& texts) {
  WideOpenFileOptions wide = {};
  wide.filterList = filters.items;
  wide.filterCount = options.filterCount;
  wide.defaultPath = texts.defaultPath;
  wide.parentWindow = options.parentWindow;
  wide.title = texts.title;
  wide.acceptLabel = texts.acceptLabel;
  wide.cancelLabel = texts.cancelLabel;
  return wide;
}

HWND OwnerWindow(const WindowHandle& parentWindow) {
  return parentWindow.kind == 1 ? static_cast<HWND>(parentWindow.handle)
                                : nullptr;
}

// Creates a dialog object; records the message when the Shell has none.
DialogResult CreateDialogObject(REFCLSID classId, REFIID interfaceId,
                                void** outDialog) {
  HRESULT hr =
      CoCreateInstance(classId, nullptr, CLSCTX_ALL, interfaceId, outDialog);
  if (FAILED(hr)) {
    PKRi_SetError(msg::kCreateDialogFailed);
    return Failed;
  }
  return Chosen;
}

// File types, selected type with default extension, default folder: each
// step only when the one before succeeded.
DialogResult SetUpFileTypesAndFolder(IFileDialog* dialog,
                                     const WideFilterItem* filterList,
                                     uint32_t filterCount,
                                     const WCHAR* defaultPath) {
  DialogResult result = PKRi_AddFileTypes(dialog, filterList, filterCount);
  if (result == Chosen) {
    result = PKRi_SetDefaultExtension(dialog, filterList, filterCount);
  }
  if (result == Chosen) result = PKRi_SetDefaultFolder(dialog, defaultPath);
  return result;
}

// What the shared set-up needs to know of a dialog besides its texts.
struct DialogShape {
  FILEOPENDIALOGOPTIONS addedFlags;
  bool save;             // the overwrite question is the save dialog's
  uint32_t filterCount;  // the caller's filters; 0 for the folder dialogs
};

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
  if (IsPresent(title) && FAILED(dialog->SetTitle(title))) {
    PKRi_SetError(msg::kSetTitleFailed);
    return Failed;
  }
  if (IsPresent(acceptLabel) && FAILED(dialog->SetOkButtonLabel(acceptLabel))) {
    PKRi_SetError(msg::kSetAcceptLabelFailed);
    return Failed;
  }
  if (IsPresent(cancelLabel)) {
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
  DialogResult shown = PKRi_ShowDialog(dialog, OwnerWindow(parentWindow), &hr);
  if (shown != Chosen) return shown;
  if (hr == kUserCancelled) return Cancelled;
  if (FAILED(hr)) {
    PKRi_SetError(msg::kShowFailed);
    return Failed;
  }
  return Chosen;
}

// Takes the one chosen item's display name; the item is released before
// returning. The path is the Shell's block, freed with CoTaskMemFree.
DialogResult TakeChosenPath(IFileDialog* dialog, SIGDN form, WCHAR** outPath) {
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
DialogResult TakeChosenSet(IFileOpenDialog* dialog, PathSet* outPaths) {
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
DialogResult DeliverPath(WCHAR* filePath, char** outPath) {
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
DialogResult SetUpAndShow(IFileDialog* dialog,
                          std::unique_lock<std::mutex>& setupLock,
                          const DialogShape& shape, const WCHAR* title,
                          const WCHAR* acceptLabel, const WCHAR* cancelLabel,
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

}  // namespace

// ---------------------------------------------------------------------------
// Start-up, errors, memory and text.

#ifdef PKR_DEBUG_CHECKS
void PKRi_DebugCheckFailed(const char* condition, const char* file, int line) {
  fprintf(stderr, "%s:%d: debug check failed: %s\n", file, line, condition);
  fflush(stderr);
  abort();
}
#endif

DialogResult PKR_Init(void) {
  std::lock_guard<std::mutex> setupLock(g_setupLock);
  HRESULT hr = CoInitializeEx(
      nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (SUCCEEDED(hr)) {
    // Also a repeated start in the same model: it needs its own end.
    t_comStarted = true;
    return Chosen;
  }
  t_comStarted = false;
  if (hr == RPC_E_CHANGED_MODE) {
    // COM runs here in another model and stays usable; its end is left to
    // whoever started it.
    return Chosen;
  }
  PKRi_SetError(msg::kInitComFailed);
  return Failed;
}

void PKR_Quit(void) {
  if (t_comStarted) CoUninitialize();
}

const char* PKR_GetError(void) { return t_lastError; }

void PKRi_SetError(const char* message) { t_lastError = message; }

void* PKRi_Malloc(size_t size) {
  void* block = PKRi_HeapAlloc(size);
  if (block == nullptr) PKRi_SetError(msg::kMallocFailed);
  return block;
}

void PKRi_Free(void* ptr) {
  PKRI_CHECK(ptr);
  PKRi_HeapFree(ptr);
}

void PKR_FreePath(char* path) { PKRi_Free(path); }

DialogResult PKRi_Utf8ToWide(const char* text, WCHAR** outCopy) {
  int charsNeeded = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  PKRI_CHECK(charsNeeded);
  WCHAR* copy = static_cast<WCHAR*>(
      PKRi_Malloc(static_cast<size_t>(charsNeeded) * sizeof(WCHAR)));
  if (copy == nullptr) return Failed;
  int ret = MultiByteToWideChar(CP_UTF8, 0, text, -1, copy, charsNeeded);
  PKRI_CHECK(ret && ret == charsNeeded);
  *outCopy = copy;
  return Chosen;
}

DialogResult PKRi_WideToUtf8(const WCHAR* text, char** outCopy) {
  int bytesNeeded =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  PKRI_CHECK(bytesNeeded);
  char* copy =
      static_cast<char*>(PKRi_Malloc(static_cast<size_t>(bytesNeeded)));
  if (copy == nullptr) return Failed;
  int ret = WideCharToMultiByte(CP_UTF8, 0, text, -1, copy, bytesNeeded,
                                nullptr, nullptr);
  PKRI_CHECK(ret && ret == bytesNeeded);
  *outCopy = copy;
  return Chosen;
}

// ---------------------------------------------------------------------------
// Dialog set-up.

DialogResult PKRi_CopyFilterList(const FilterItem* filterList,
                                 uint32_t filterCount, WideFilterList* list) {
  if (filterCount == 0) return Chosen;
  list->items = static_cast<WideFilterItem*>(
      PKRi_Malloc(static_cast<size_t>(filterCount) * sizeof(WideFilterItem)));
  if (list->items == nullptr) return Failed;
  for (uint32_t i = list->count; i < filterCount; ++i) {
    WideFilterItem* entry = &list->items[i];
    if (PKRi_Utf8ToWide(filterList[i].name, &entry->name) != Chosen) {
      return Failed;
    }
    if (PKRi_Utf8ToWide(filterList[i].spec, &entry->spec) != Chosen) {
      PKRi_Free(entry->name);
      return Failed;
    }
    ++list->count;
  }
  return Chosen;
}

void PKRi_ReleaseFilterList(WideFilterList* list) {
  WideFilterItem* data = list->items;
  uint32_t index = list->count;
  PKRI_CHECK(data || index == 0);
  while (index > 0) {
    --index;
    PKRi_Free(data[index].spec);
    PKRi_Free(data[index].name);
  }
  if (data != nullptr) PKRi_Free(data);
}

DialogResult PKRi_AddFileTypes(IFileDialog* dialog,
                               const WideFilterItem* filterList,
                               uint32_t filterCount) {
  size_t typeCount = static_cast<size_t>(filterCount) + 1;
  COMDLG_FILTERSPEC* types = static_cast<COMDLG_FILTERSPEC*>(
      PKRi_Malloc(typeCount * sizeof(COMDLG_FILTERSPEC)));
  if (types == nullptr) return Failed;
  if (filterCount != 0) PKRI_CHECK(filterList);

  DialogResult result = Chosen;
  uint32_t built = 0;  // entries whose pattern is a block of ours
  for (uint32_t i = 0; i < filterCount; ++i) {
    types[i].pszName = filterList[i].name;

    // One walk measures the pattern, so that it goes into one block of
    // exactly the right size: "*." before each extension, ';' between them,
    // and the terminator. A second walk writes it.
    size_t specSize = 0;
    const WCHAR* extension = nullptr;
    size_t length = 0;
    FilterSpecWalk<WCHAR> measure(filterList[i].spec);
    while (measure.Next(&extension, &length)) specSize += 3 + length;
    WCHAR* specBuf = static_cast<WCHAR*>(PKRi_Malloc(specSize * sizeof(WCHAR)));
    if (specBuf == nullptr) {
      result = Failed;
      break;
    }
    WCHAR* p_specBuf = specBuf;
    FilterSpecWalk<WCHAR> write(filterList[i].spec);
    for (bool first = true; write.Next(&extension, &length); first = false) {
      if (!first) *p_specBuf++ = PKRI_WIDE(';');
      *p_specBuf++ = PKRI_WIDE('*');
      *p_specBuf++ = PKRI_WIDE('.');
      for (size_t k = 0; k < length; ++k) *p_specBuf++ = extension[k];
    }
    *p_specBuf++ = 0;
    PKRI_CHECK(static_cast<size_t>(p_specBuf - specBuf) == specSize);
    types[i].pszSpec = specBuf;
    ++built;
  }

  if (result == Chosen) {
    types[filterCount].pszName = kAllFilesName;
    types[filterCount].pszSpec = kAllFilesPattern;
    if (FAILED(dialog->SetFileTypes(static_cast<UINT>(typeCount), types))) {
      PKRi_SetError(msg::kSetFileTypesFailed);
      result = Failed;
    }
  }

  // The dialog keeps its own copy; the names belong to the filter list.
  while (built > 0) {
    --built;
    PKRi_Free(const_cast<WCHAR*>(types[built].pszSpec));
  }
  PKRi_Free(types);
  return result;
}

DialogResult PKRi_SetDefaultExtension(IFileDialog* dialog,
                                      const WideFilterItem* filterList,
                                      uint32_t filterCount) {
  if (filterCount == 0) return Chosen;
  PKRI_CHECK(filterList);
  uint32_t current = PKRi_FirstFilter(filterCount);
  if (FAILED(dialog->SetFileTypeIndex(current + 1))) {
    PKRi_SetError(msg::kSetFileTypeIndexFailed);
    return Failed;
  }

  // The default extension is the current filter's first extension.
  const WCHAR* spec = filterList[current].spec;
  const WCHAR* first = nullptr;
  size_t n = 0;
  FilterSpecWalk<WCHAR>(spec).Next(&first, &n);

  HRESULT hr;
  if (spec[n] == 0) {
    hr = dialog->SetDefaultExtension(spec);
  } else {
    WCHAR* extension =
        static_cast<WCHAR*>(PKRi_Malloc((n + 1) * sizeof(WCHAR)));
    if (extension == nullptr) return Failed;
    for (size_t k = 0; k < n; ++k) extension[k] = spec[k];
    extension[n] = 0;
    hr = dialog->SetDefaultExtension(extension);
    PKRi_Free(extension);
  }
  if (FAILED(hr)) {
    PKRi_SetError(msg::kSetDefaultExtensionFailed);
    return Failed;
  }
  return Chosen;
}

DialogResult PKRi_SetDefaultFolder(IFileDialog* dialog,
                                   const WCHAR* defaultPath) {
  if (!IsPresent(defaultPath)) return Chosen;
  IShellItem* folder = nullptr;
  HRESULT hr = SHCreateItemFromParsingName(defaultPath, nullptr, IID_IShellItem,
                                           reinterpret_cast<void**>(&folder));
  // A folder that does not exist is ignored: the dialog opens where it would
  // by itself.
  if (hr == kFileNotFound || hr == kInvalidDrive) return Chosen;
  if (FAILED(hr)) {
    PKRi_SetError(msg::kCreateDefaultFolderItemFailed);
    return Failed;
  }
  hr = dialog->SetDefaultFolder(folder);
  folder->Release();
  if (FAILED(hr)) {
    PKRi_SetError(msg::kSetDefaultFolderFailed);
    return Failed;
  }
  return Chosen;
}

// ---------------------------------------------------------------------------
// File open and save dialogs: the UTF-16 cores.

namespace {

// Both open dialogs: created, set up with `addedFlags` and shown; when the
// user chose, takeResult(dialog) takes what they chose.
template <typename TakeResult>
DialogResult ShowOpenDialog(const WideOpenFileOptions* options,
                            FILEOPENDIALOGOPTIONS addedFlags,
                            ChosenDetails* chosen, TakeResult takeResult) {
  std::unique_lock<std::mutex> setupLock(g_setupLock);
  IFileOpenDialog* dialog = nullptr;
  if (CreateDialogObject(CLSID_FileOpenDialog, IID_IFileOpenDialog,
                         reinterpret_cast<void**>(&dialog)) != Chosen) {
    return Failed;
  }
  DialogResult result = SetUpFileTypesAndFolder(
      dialog, options->filterList, options->filterCount, options->defaultPath);
  if (result == Chosen) {
    DialogShape shape = {addedFlags, false, options->filterCount};
    result = SetUpAndShow(dialog, setupLock, shape, options->title,
                          options->acceptLabel, options->cancelLabel,
                          options->parentWindow, chosen);
  }
  if (result == Chosen) result = takeResult(dialog);
  dialog->Release();
  return result;
}

}  // namespace

DialogResult PKRi_ShowOpenFileWide(WCHAR** outPath,
                                   const WideOpenFileOptions* options,
                                   ChosenDetails* chosen) {
  return ShowOpenDialog(
      options, FOS_FORCEFILESYSTEM, chosen, [outPath](IFileOpenDialog* dialog) {
        return TakeChosenPath(dialog, SIGDN_FILESYSPATH, outPath);
      });
}

DialogResult PKRi_ShowOpenFilesWide(PathSet* outPaths,
                                    const WideOpenFileOptions* options,
                                    ChosenDetails* chosen) {
  return ShowOpenDialog(options, FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT,
                        chosen, [outPaths](IFileOpenDialog* dialog) {
                          return TakeChosenSet(dialog, outPaths);
                        });
}

DialogResult PKRi_ShowSaveFileWide(WCHAR** outPath,
                                   const WideSaveFileOptions* options,
                                   ChosenDetails* chosen) {
  std::unique_lock<std::mutex> setupLock(g_setupLock);
  IFileSaveDialog* dialog = nullptr;
  if (CreateDialogObject(CLSID_FileSaveDialog, IID_IFileSaveDialog,
                         reinterpret_cast<void**>(&dialog)) != Chosen) {
    return Failed;
  }
  DialogResult result = SetUpFileTypesAndFolder(
      dialog, options->filterList, options->filterCount, options->defaultPath);
  if (result == Chosen && IsPresent(options->defaultName) &&
      FAILED(dialog->SetFileName(options->defaultName))) {
    PKRi_SetError(msg::kSetFileNameFailed);
    result = Failed;
  }
  if (result == Chosen) {
    DialogShape shape = {FOS_FORCEFILESYSTEM, true, options->filterCount};
    result = SetUpAndShow(dialog, setupLock, shape, options->title,
                          options->acceptLabel, options->cancelLabel,
                          options->parentWindow, chosen);
  }
  if (result == Chosen) {
    result = TakeChosenPath(dialog, SIGDN_FILESYSPATH, outPath);
  }
  dialog->Release();
  return result;
}

// ---------------------------------------------------------------------------
// File open and save dialogs: the UTF-8 entries.

DialogResult PKR_ShowOpenFile(char** outPath, const OpenFileOptions* options) {
  if (PKRi_CloserIsClosed()) return Cancelled;
  WideFilterList filters = {nullptr, 0};
  DialogResult result =
      PKRi_CopyFilterList(options->filterList, options->filterCount, &filters);
  if (result == Chosen) {
    WideTexts texts = CopyTexts(options->defaultPath, nullptr, options->title,
                                options->acceptLabel, options->cancelLabel);
    WideOpenFileOptions wide = WideOpenOptions(*options, filters, texts);
    ChosenDetails chosen = {};
    WCHAR* filePath = nullptr;
    result = PKRi_ShowOpenFileWide(&filePath, &wide, &chosen);
    if (result == Chosen) result = DeliverPath(filePath, outPath);
    PKRi_DeliverDetails(&chosen, result);
    FreeTexts(&texts);
  }
  PKRi_ReleaseFilterList(&filters);
  return result;
}

DialogResult PKR_ShowOpenFiles(PathSet* outPaths,
                               const OpenFileOptions* options) {
  if (PKRi_CloserIsClosed()) return Cancelled;
  WideFilterList filters = {nullptr, 0};
  DialogResult result =
      PKRi_CopyFilterList(options->filterList, options->filterCount, &filters);
  if (result == Chosen) {
    WideTexts texts = CopyTexts(options->defaultPath, nullptr, options->title,
                                options->acceptLabel, options->cancelLabel);
    WideOpenFileOptions wide = WideOpenOptions(*options, filters, texts);
    ChosenDetails chosen = {};
    result = PKRi_ShowOpenFilesWide(outPaths, &wide, &chosen);
    PKRi_DeliverDetails(&chosen, result);
    FreeTexts(&texts);
  }
  PKRi_ReleaseFilterList(&filters);
  return result;
}

DialogResult PKR_ShowSaveFile(char** outPath, const SaveFileOptions* options) {
  if (PKRi_CloserIsClosed()) return Cancelled;
  WideFilterList filters = {nullptr, 0};
  DialogResult result =
      PKRi_CopyFilterList(options->filterList, options->filterCount, &filters);
  if (result == Chosen) {
    WideTexts texts =
        CopyTexts(options->defaultPath, options->defaultName, options->title,
                  options->acceptLabel, options->cancelLabel);
    WideSaveFileOptions wide = {};
    wide.filterList = filters.items;
    wide.filterCount = options->filterCount;
    wide.defaultPath = texts.defaultPath;
    wide.defaultName = texts.defaultName;
    wide.parentWindow = options->parentWindow;
    wide.title = texts.title;
    wide.acceptLabel = texts.acceptLabel;
    wide.cancelLabel = texts.cancelLabel;
    ChosenDetails chosen = {};
    WCHAR* filePath = nullptr;
    result = PKRi_ShowSaveFileWide(&filePath, &wide, &chosen);
    if (result == Chosen) result = DeliverPath(filePath, outPath);
    PKRi_DeliverDetails(&chosen, result);
    FreeTexts(&texts);
  }
  PKRi_ReleaseFilterList(&filters);
  return result;
}

// ---------------------------------------------------------------------------
// Folder dialogs: conversion, dialog and result in one operation each.

namespace {

// The steps both folder dialogs share, from creating the dialog up to the
// closed dialog, which the caller releases once it has taken the result.
DialogResult ShowFolderDialog(IFileOpenDialog** outDialog,
                              FILEOPENDIALOGOPTIONS addedFlags,
                              const WideTexts& texts,
                              const WindowHandle& parentWindow,
                              ChosenDetails* chosen) {
  std::unique_lock<std::mutex> setupLock(g_setupLock);
  IFileOpenDialog* dialog = nullptr;
  if (CreateDialogObject(CLSID_FileOpenDialog, IID_IFileOpenDialog,
                         reinterpret_cast<void**>(&dialog)) != Chosen) {
    return Failed;
  }
  DialogResult result = PKRi_SetDefaultFolder(dialog, texts.defaultPath);
  if (result == Chosen) {
    DialogShape shape = {addedFlags, false, 0};
    result =
        SetUpAndShow(dialog, setupLock, shape, texts.title, texts.acceptLabel,
                     texts.cancelLabel, parentWindow, chosen);
  }
  if (result != Chosen) {
    dialog->Release();
    return result;
  }
  *outDialog = dialog;
  return Chosen;
}

}  // namespace

DialogResult PKR_ShowPickFolder(char** outPath, const FolderOptions* options) {
  if (PKRi_CloserIsClosed()) return Cancelled;
  WideTexts texts = CopyTexts(options->defaultPath, nullptr, options->title,
                              options->acceptLabel, options->cancelLabel);
  IFileOpenDialog* dialog = nullptr;
  ChosenDetails chosen = {};
  DialogResult result =
      ShowFolderDialog(&dialog, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM, texts,
                       options->parentWindow, &chosen);
  if (result == Chosen) {
    WCHAR* filePath = nullptr;
    result = TakeChosenPath(dialog, SIGDN_DESKTOPABSOLUTEPARSING, &filePath);
    dialog->Release();
    if (result == Chosen) result = DeliverPath(filePath, outPath);
  }
  PKRi_DeliverDetails(&chosen, result);
  FreeTexts(&texts);
  return result;
}

DialogResult PKR_ShowPickFolders(PathSet* outPaths,
                                 const FolderOptions* options) {
  if (PKRi_CloserIsClosed()) return Cancelled;
  WideTexts texts = CopyTexts(options->defaultPath, nullptr, options->title,
                              options->acceptLabel, options->cancelLabel);
  IFileOpenDialog* dialog = nullptr;
  ChosenDetails chosen = {};
  DialogResult result = ShowFolderDialog(
      &dialog, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT,
      texts, options->parentWindow, &chosen);
  if (result == Chosen) {
    result = TakeChosenSet(dialog, outPaths);
    dialog->Release();
  }
  PKRi_DeliverDetails(&chosen, result);
  FreeTexts(&texts);
  return result;
}

// ---------------------------------------------------------------------------
// Path sets.

DialogResult PKR_PathSetCount(PathSet pathSet, uint32_t* outCount) {
  PKRI_CHECK(pathSet);
  IShellItemArray* items = reinterpret_cast<IShellItemArray*>(pathSet);
  DWORD count = 0;
  if (FAILED(items->GetCount(&count))) {
    PKRi_SetError(msg::kGetPathCountFailed);
    return Failed;
  }
  *outCount = static_cast<uint32_t>(count);
  return Chosen;
}

DialogResult PKR_PathSetPathAt(PathSet pathSet, uint32_t index,
                               char** outPath) {
  IShellItemArray* items = reinterpret_cast<IShellItemArray*>(pathSet);
  IShellItem* item = nullptr;
  if (FAILED(items->GetItemAt(static_cast<DWORD>(index), &item))) {
    PKRi_SetError(msg::kGetPathItemFailed);
    return Failed;
  }
  WCHAR* filePath = nullptr;
  HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &filePath);
  if (FAILED(hr)) PKRi_SetError(msg::kGetItemPathFailed);
  item->Release();
  if (FAILED(hr)) return Failed;
  return DeliverPath(filePath, outPath);
}

void PKR_PathSetRelease(PathSet pathSet) {
  reinterpret_cast<IShellItemArray*>(pathSet)->Release();
}
