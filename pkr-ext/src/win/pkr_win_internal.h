// The Windows backend's internal operations, shared by its files and its unit
// tests. Everything here runs on the caller's thread and records a message
// from pkr_win_messages.h before it returns Failed.
#ifndef PKR_WIN_INTERNAL_H_
#define PKR_WIN_INTERNAL_H_

#include <stdint.h>

#include "pkr.h"
#include "pkr_win_platform.h"

// The UTF-16 copy of one FilterItem; both texts are blocks from PKRi_Malloc.
struct WideFilterItem {
  WCHAR* name;
  WCHAR* spec;
};

// The UTF-16 copy of a whole filter list. Entries below count are complete
// and are the list's to free; entries at and above count own nothing.
struct WideFilterList {
  WideFilterItem* items;
  uint32_t count;
};

// The UTF-16 counterparts of the file dialogs' option records, filled by the
// UTF-8 entries and read by the cores.
struct WideOpenFileOptions {
  const WideFilterItem* filterList;
  uint32_t filterCount;
  const WCHAR* defaultPath;
  WindowHandle parentWindow;
  const WCHAR* title;
  const WCHAR* acceptLabel;
  const WCHAR* cancelLabel;
};

struct WideSaveFileOptions {
  const WideFilterItem* filterList;
  uint32_t filterCount;
  const WCHAR* defaultPath;
  const WCHAR* defaultName;
  WindowHandle parentWindow;
  const WCHAR* title;
  const WCHAR* acceptLabel;
  const WCHAR* cancelLabel;
};

// Errors and memory.
void PKRi_SetError(const char* message);
void* PKRi_Malloc(size_t size);
void PKRi_Free(void* ptr);

// Conversions; the copy is written only on Chosen and freed with PKRi_Free.
DialogResult PKRi_Utf8ToWide(const char* text, WCHAR** outCopy);
DialogResult PKRi_WideToUtf8(const WCHAR* text, char** outCopy);

// Dialog set-up.
DialogResult PKRi_CopyFilterList(const FilterItem* filterList,
                                 uint32_t filterCount, WideFilterList* list);
void PKRi_ReleaseFilterList(WideFilterList* list);
DialogResult PKRi_AddFileTypes(IFileDialog* dialog,
                               const WideFilterItem* filterList,
                               uint32_t filterCount);
DialogResult PKRi_SetDefaultExtension(IFileDialog* dialog,
                                      const WideFilterItem* filterList,
                                      uint32_t filterCount);
DialogResult PKRi_SetDefaultFolder(IFileDialog* dialog,
                                   const WCHAR* defaultPath);

// The UTF-16 cores of the file dialogs. A single path handed out is the
// Shell's block, freed with CoTaskMemFree.
DialogResult PKRi_ShowOpenFileWide(WCHAR** outPath,
                                   const WideOpenFileOptions* options);
DialogResult PKRi_ShowOpenFilesWide(PathSet* outPaths,
                                    const WideOpenFileOptions* options);
DialogResult PKRi_ShowSaveFileWide(WCHAR** outPath,
                                   const WideSaveFileOptions* options);

// Dialogs under a closer (pkr_win_closer.cpp). The calling thread's closer is
// the one PKR_UseCloser named last on it.

// The private thread message that PKR_CloseDialog posts to the dialog's
// thread; its wParam is the closer's number.
#define PKRI_CLOSE_MESSAGE (WM_APP + 0x2C1)

// True when the calling thread uses a closer that is closed.
bool PKRi_CloserIsClosed(void);

// Shows the dialog, closable by the calling thread's closer if it has one,
// and stores what Show returned. Chosen once Show has run; Cancelled without
// showing when the closer was closed first; Failed, with its message, when
// the dialog could not be made closable.
DialogResult PKRi_ShowDialog(IFileDialog* dialog, HWND owner,
                             HRESULT* outShowResult);

#endif  // PKR_WIN_INTERNAL_H_
