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

struct ChosenDetails;

// The UTF-16 cores of the file dialogs. A single path handed out is the
// Shell's block, freed with CoTaskMemFree. What the user left besides it is
// read into *chosen, which the caller hands on (PKRi_DeliverDetails).
DialogResult PKRi_ShowOpenFileWide(WCHAR** outPath,
                                   const WideOpenFileOptions* options,
                                   ChosenDetails* chosen);
DialogResult PKRi_ShowOpenFilesWide(PathSet* outPaths,
                                    const WideOpenFileOptions* options,
                                    ChosenDetails* chosen);
DialogResult PKRi_ShowSaveFileWide(WCHAR** outPath,
                                   const WideSaveFileOptions* options,
                                   ChosenDetails* chosen);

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

// The task dialog's entry point, as the common controls export it.
typedef HRESULT(WINAPI* PKRi_TaskDialogFunction)(const TASKDIALOGCONFIG* config,
                                                 int* button, int* radioButton,
                                                 BOOL* verificationChecked);

// What a task dialog returned, and whether the closer ended it.
struct TaskDialogOutcome {
  HRESULT result;
  int button;
  BOOL verificationChecked;
  bool closedByCloser;  // the closer asked it to close (WM_CLOSE)
};

// Shows the task dialog of `config` through `show`, closable by the calling
// thread's closer if it has one, with Escape ending it as its close box does
// (its callback is set here); Chosen once it has run, with *outcome filled;
// Cancelled without showing when the closer was closed first; Failed, with
// its message, when the dialog's message hook could not be installed.
DialogResult PKRi_ShowTaskDialog(PKRi_TaskDialogFunction show,
                                 TASKDIALOGCONFIG* config,
                                 TaskDialogOutcome* outcome);

// Releases the common controls 6 that message boxes keep for the process
// (pkr_win_message.cpp), so that the next one makes them again as the first
// of a process does: for tests of that first use. Failed, with its message,
// when the library could not be unloaded; it is forgotten all the same.
DialogResult PKRi_ForgetCommonControls();

// Extras (pkr_win_extras.cpp): the calling thread's, as PKR_UseExtras named
// them last on it.

// The dialog's options with the extras' flags: hidden items shown, the
// choice kept off the recent list, and, for the save dialog only, the
// overwrite question left out. Every other flag stays as given.
FILEOPENDIALOGOPTIONS PKRi_ExtraOptions(FILEOPENDIALOGOPTIONS options,
                                        bool save);

// The filter current when the dialog opens: the extras' filterIndex when it
// is below filterCount, else the first.
uint32_t PKRi_FirstFilter(uint32_t filterCount);

// The custom controls of one dialog, from their set-up to reading them back.
// customize is null when the dialog has none (no choices, or a dialog
// without the interface).
struct DialogControls {
  IFileDialogCustomize* customize;
};

// What the user left besides the paths, read after Show and handed to the
// caller's details only once the whole operation has succeeded.
// choiceValues is a block of PKRi_Malloc's (one entry per choice), or null.
struct ChosenDetails {
  bool read;  // the thread asked for details and they were read
  uint32_t filterIndex;
  uint32_t* choiceValues;
};

// The client GUID of rememberAs, then the choices' controls; after the
// labels, before Show.
DialogResult PKRi_SetUpExtras(IFileDialog* dialog, DialogControls* controls);

// When the thread asked for details: each choice's state, then the file
// type (for the filterCount filters of a file dialog; 0 for the folder
// dialogs, which have none). After Show succeeded, before its result.
DialogResult PKRi_ReadDetails(IFileDialog* dialog,
                              const DialogControls* controls,
                              uint32_t filterCount, ChosenDetails* chosen);

// Releases the controls' interface, if any.
void PKRi_ReleaseControls(DialogControls* controls);

// On Chosen, hands what was read to the thread's details; always frees it.
void PKRi_DeliverDetails(ChosenDetails* chosen, DialogResult result);

// SHA-1 (RFC 3174) and the name-based client GUID (pkr_win_guid.cpp).
struct PKRi_Sha1 {
  uint32_t state[5];
  uint64_t length;  // bytes added
  uint8_t block[64];
  size_t buffered;
};
void PKRi_Sha1Start(PKRi_Sha1* sha1);
void PKRi_Sha1Add(PKRi_Sha1* sha1, const void* data, size_t size);
void PKRi_Sha1Finish(PKRi_Sha1* sha1, uint8_t digest[20]);

// The UUID, version 5, of `name` (UTF-8) in our namespace
// 6e5d1f3a-8c2b-4f7e-9a41-3d2c7b9e0f15.
GUID PKRi_NameGuid(const char* name);

#endif  // PKR_WIN_INTERNAL_H_
