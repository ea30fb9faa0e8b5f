// Path sets: the Shell's array of chosen items, read by index.

#include "pkr.h"
#include "pkr_win_dialog.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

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
  return PKRi_DeliverPath(filePath, outPath);
}

void PKR_PathSetRelease(PathSet pathSet) {
  reinterpret_cast<IShellItemArray*>(pathSet)->Release();
}