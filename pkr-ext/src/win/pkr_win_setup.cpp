// Dialog set-up: the file types, the current type with its default
// extension, and the default folder.

#include "pkr.h"
#include "pkr_filters.h"
#include "pkr_win_dialog.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

namespace {

const HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kInvalidDrive = HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE);

const WCHAR kAllFilesName[] = PKRI_WIDE(PKRI_ALL_FILES_NAME);
const WCHAR kAllFilesPattern[] = PKRI_WIDE("*.*");

}  // namespace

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
  if (!PKRi_IsPresent(defaultPath)) return Chosen;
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
