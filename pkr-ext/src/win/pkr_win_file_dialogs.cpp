// The file open and save dialogs: their UTF-16 cores, and the UTF-8 entries
// of pkr.h that convert a record, run a core and hand back its result.

#include <mutex>

#include "pkr.h"
#include "pkr_win_dialog.h"
#include "pkr_win_internal.h"
#include "pkr_win_messages.h"
#include "pkr_win_platform.h"

namespace msg = pkr_messages;

namespace {

// The wide record only borrows: its list stays owned by `filters` and its strings by `texts`, so
// both must outlive the dialog that reads it. That is why the entries free them only after the
// core has returned.
WideOpenFileOptions WideOpenOptions(const OpenFileOptions& options,
                                    const WideFilterList& filters,
                                    const WideTexts& texts) {
  WideOpenFileOptions wide = {};
  wide.filterList = filters.items;
  // The caller's own count, which PKRi_ReadDetails later compares with the dialog's 1-based type
  // index: with 2 filters, index 2 is reported as filter 1, and index 3 as no filter.
  wide.filterCount = options.filterCount;
  wide.defaultPath = texts.defaultPath;
  wide.parentWindow = options.parentWindow;
  wide.title = texts.title;
  wide.acceptLabel = texts.acceptLabel;
  wide.cancelLabel = texts.cancelLabel;
  return wide;
}

// File types, selected type with default extension, default folder: each
// step only when the one before succeeded.
DialogResult SetUpFileTypesAndFolder(IFileDialog* dialog,
                                     const WideFilterItem* filterList,
                                     uint32_t filterCount,
                                     const WCHAR* defaultPath) {
  // The types go in first, because a type can only be selected among those the dialog already has.
  DialogResult result = PKRi_AddFileTypes(dialog, filterList, filterCount);
  if (result == Chosen) {
    result = PKRi_SetDefaultExtension(dialog, filterList, filterCount);
  }
  if (result == Chosen) result = PKRi_SetDefaultFolder(dialog, defaultPath);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The UTF-16 cores.

namespace {

// Both open dialogs: created, set up with `addedFlags` and shown; when the
// user chose, takeResult(dialog) takes what they chose.
template <typename TakeResult>
DialogResult ShowOpenDialog(const WideOpenFileOptions* options,
                            FILEOPENDIALOGOPTIONS addedFlags,
                            ChosenDetails* chosen, TakeResult takeResult) {
  // Held from creation to the end of the set-up. PKRi_SetUpAndShow unlocks it just before Show,
  // which is why it is passed by reference; on a path that ends earlier, the destructor unlocks
  // it.
  std::unique_lock<std::mutex> setupLock(PKRi_SetupLock());
  IFileOpenDialog* dialog = nullptr;
  if (PKRi_CreateDialogObject(CLSID_FileOpenDialog, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog)) != Chosen) {
    // No dialog exists yet, so there is nothing to release, and the message is already recorded.
    return Failed;
  }
  DialogResult result = SetUpFileTypesAndFolder(
      dialog, options->filterList, options->filterCount, options->defaultPath);
  if (result == Chosen) {
    // With `save` false, PKRi_ExtraOptions leaves the overwrite prompt bit as the dialog had it.
    DialogShape shape = {addedFlags, false, options->filterCount};
    result = PKRi_SetUpAndShow(dialog, setupLock, shape, options->title,
                               options->acceptLabel, options->cancelLabel,
                               options->parentWindow, chosen);
  }
  // Runs while the dialog is still held, since the dialog is what hands out the result. After a
  // cancel or a failure it is skipped and the caller's output stays untouched.
  if (result == Chosen) result = takeResult(dialog);
  // What was taken outlives the dialog: a path is a separate block, and an item array carries its
  // own reference.
  dialog->Release();
  return result;
}

}  // namespace

// On Chosen the caller owns *outPath and must free it with CoTaskMemFree, as PKRi_DeliverPath
// does. FOS_FORCEFILESYSTEM keeps the choice to file system items, which are the ones that have a
// SIGDN_FILESYSPATH name.
DialogResult PKRi_ShowOpenFileWide(WCHAR** outPath,
                                   const WideOpenFileOptions* options,
                                   ChosenDetails* chosen) {
  return ShowOpenDialog(
      options, FOS_FORCEFILESYSTEM, chosen, [outPath](IFileOpenDialog* dialog) {
        return PKRi_TakeChosenPath(dialog, SIGDN_FILESYSPATH, outPath);
      });
}

// With multiple selection the result is read as an array, even when the user picked a single file.
DialogResult PKRi_ShowOpenFilesWide(PathSet* outPaths,
                                    const WideOpenFileOptions* options,
                                    ChosenDetails* chosen) {
  return ShowOpenDialog(options, FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT,
                        chosen, [outPaths](IFileOpenDialog* dialog) {
                          return PKRi_TakeChosenSet(dialog, outPaths);
                        });
}

// Follows the steps of ShowOpenDialog, but on the save dialog's class and interface, with the
// suggested file name set in between.
DialogResult PKRi_ShowSaveFileWide(WCHAR** outPath,
                                   const WideSaveFileOptions* options,
                                   ChosenDetails* chosen) {
  std::unique_lock<std::mutex> setupLock(PKRi_SetupLock());
  IFileSaveDialog* dialog = nullptr;
  if (PKRi_CreateDialogObject(CLSID_FileSaveDialog, IID_IFileSaveDialog,
                              reinterpret_cast<void**>(&dialog)) != Chosen) {
    return Failed;
  }
  DialogResult result = SetUpFileTypesAndFolder(
      dialog, options->filterList, options->filterCount, options->defaultPath);
  // An empty name counts as absent and leaves the dialog's own. A refused name skips Show, yet
  // still reaches the Release below.
  if (result == Chosen && PKRi_IsPresent(options->defaultName) &&
      FAILED(dialog->SetFileName(options->defaultName))) {
    PKRi_SetError(msg::kSetFileNameFailed);
    result = Failed;
  }
  if (result == Chosen) {
    // `true` lets PKR_NO_OVERWRITE_PROMPT clear the overwrite question, which a save dialog asks
    // by default.
    DialogShape shape = {FOS_FORCEFILESYSTEM, true, options->filterCount};
    result = PKRi_SetUpAndShow(dialog, setupLock, shape, options->title,
                               options->acceptLabel, options->cancelLabel,
                               options->parentWindow, chosen);
  }
  if (result == Chosen) {
    result = PKRi_TakeChosenPath(dialog, SIGDN_FILESYSPATH, outPath);
  }
  dialog->Release();
  return result;
}

// ---------------------------------------------------------------------------
// The UTF-8 entries.

DialogResult PKR_ShowOpenFile(char** outPath, const OpenFileOptions* options) {
  // Tested before anything is copied, so this return has nothing to free.
  if (PKRi_CloserIsClosed()) return Cancelled;
  // Starts empty because the release at the end also runs when the copy fails.
  WideFilterList filters = {nullptr, 0};
  DialogResult result =
      PKRi_CopyFilterList(options->filterList, options->filterCount, &filters);
  if (result == Chosen) {
    WideTexts texts =
        PKRi_CopyTexts(options->defaultPath, nullptr, options->title,
                       options->acceptLabel, options->cancelLabel);
    WideOpenFileOptions wide = WideOpenOptions(*options, filters, texts);
    // Zeroed because PKRi_DeliverDetails looks at `read` and `choiceValues` even when the dialog
    // failed before any detail was read.
    ChosenDetails chosen = {};
    WCHAR* filePath = nullptr;
    result = PKRi_ShowOpenFileWide(&filePath, &wide, &chosen);
    // Frees filePath in either case. A failed conversion turns the result into Failed, which the
    // next step must see.
    if (result == Chosen) result = PKRi_DeliverPath(filePath, outPath);
    // Comes after the path, so the caller's details are written only when the whole call
    // succeeded. It is called for every result because it also frees the copied choice values.
    PKRi_DeliverDetails(&chosen, result);
    PKRi_FreeTexts(&texts);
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
    WideTexts texts =
        PKRi_CopyTexts(options->defaultPath, nullptr, options->title,
                       options->acceptLabel, options->cancelLabel);
    WideOpenFileOptions wide = WideOpenOptions(*options, filters, texts);
    ChosenDetails chosen = {};
    // The item array goes straight to the caller as the path set, so no path is converted here and
    // the result is already final for the details.
    result = PKRi_ShowOpenFilesWide(outPaths, &wide, &chosen);
    PKRi_DeliverDetails(&chosen, result);
    PKRi_FreeTexts(&texts);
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
    // The one entry with a default name to copy; the open dialogs pass null in its place.
    WideTexts texts = PKRi_CopyTexts(options->defaultPath, options->defaultName,
                                     options->title, options->acceptLabel,
                                     options->cancelLabel);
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
    if (result == Chosen) result = PKRi_DeliverPath(filePath, outPath);
    // As for the open dialog, `result` must already include the conversion: a path that could not
    // be delivered leaves the caller's details unwritten.
    PKRi_DeliverDetails(&chosen, result);
    PKRi_FreeTexts(&texts);
  }
  PKRi_ReleaseFilterList(&filters);
  return result;
}
