// The steps every dialog of the Shell shares (pkr_win_dialog.cpp), and the
// lock that serialises COM start-up and each dialog's set-up
// (pkr_win_startup.cpp).
#ifndef PKR_WIN_DIALOG_H_
#define PKR_WIN_DIALOG_H_

#include <stdint.h>

#include <mutex>

#include "pkr.h"
#include "pkr_win_internal.h"
#include "pkr_win_platform.h"

// COM start-up and each dialog's creation and set-up run one at a time in the
// process; Show runs outside the lock so that several dialogs stay open at
// once. Without it, two dialogs set up at the same moment can hang inside
// COM.
std::mutex& PKRi_SetupLock();

inline bool PKRi_IsPresent(const WCHAR* text) {
  return text != nullptr && text[0] != 0;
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

// A copy that fails leaves its text absent: the call goes on without that
// setting. The default folder's forward slashes become backslashes.
WideTexts PKRi_CopyTexts(const char* defaultPath, const char* defaultName,
                         const char* title, const char* acceptLabel,
                         const char* cancelLabel);
void PKRi_FreeTexts(WideTexts* texts);

// The owner window of a record's parentWindow, or null for none.
HWND PKRi_OwnerWindow(const WindowHandle& parentWindow);

// Creates a dialog object; records the message when the Shell has none.
DialogResult PKRi_CreateDialogObject(REFCLSID classId, REFIID interfaceId,
                                     void** outDialog);

// What the shared set-up needs to know of a dialog besides its texts.
struct DialogShape {
  FILEOPENDIALOGOPTIONS addedFlags;
  bool save;             // the overwrite question is the save dialog's
  uint32_t filterCount;  // the caller's filters; 0 for the folder dialogs
};

// The sequence shared by every dialog once it exists: the options, labels
// and extras (under the set-up lock, which the caller holds), then Show
// outside it, and what the user left besides the paths, read before the
// caller takes its result.
DialogResult PKRi_SetUpAndShow(IFileDialog* dialog,
                               std::unique_lock<std::mutex>& setupLock,
                               const DialogShape& shape, const WCHAR* title,
                               const WCHAR* acceptLabel,
                               const WCHAR* cancelLabel,
                               const WindowHandle& parentWindow,
                               ChosenDetails* chosen);

// Takes the one chosen item's display name; the path is the Shell's block,
// freed with CoTaskMemFree.
DialogResult PKRi_TakeChosenPath(IFileDialog* dialog, SIGDN form,
                                 WCHAR** outPath);
// Takes the array of chosen items; its reference passes to the caller.
DialogResult PKRi_TakeChosenSet(IFileOpenDialog* dialog, PathSet* outPaths);
// Converts the Shell's UTF-16 path into the caller's new UTF-8 path and
// frees the Shell's block whatever the conversion gave.
DialogResult PKRi_DeliverPath(WCHAR* filePath, char** outPath);

#endif  // PKR_WIN_DIALOG_H_
