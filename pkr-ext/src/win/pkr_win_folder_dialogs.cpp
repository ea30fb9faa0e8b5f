// The folder dialogs: conversion, dialog and result in one operation each.

#include <mutex>

#include "pkr.h"
#include "pkr_win_dialog.h"
#include "pkr_win_internal.h"
#include "pkr_win_platform.h"

namespace {

// The steps both folder dialogs share, from creating the dialog up to the
// closed dialog, which the caller releases once it has taken the result.
DialogResult ShowFolderDialog(IFileOpenDialog** outDialog,
                              FILEOPENDIALOGOPTIONS addedFlags,
                              const WideTexts& texts,
                              const WindowHandle& parentWindow,
                              ChosenDetails* chosen) {
  // Covers creation and set-up; PKRi_SetUpAndShow unlocks it before Show, and an earlier return
  // unlocks it through the destructor.
  std::unique_lock<std::mutex> setupLock(PKRi_SetupLock());
  IFileOpenDialog* dialog = nullptr;
  if (PKRi_CreateDialogObject(CLSID_FileOpenDialog, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog)) != Chosen) {
    return Failed;
  }
  DialogResult result = PKRi_SetDefaultFolder(dialog, texts.defaultPath);
  if (result == Chosen) {
    // A filter count of 0 makes PKRi_ReadDetails skip the type index and report
    // PKR_NO_FILTER_INDEX.
    DialogShape shape = {addedFlags, false, 0};
    result = PKRi_SetUpAndShow(dialog, setupLock, shape, texts.title,
                               texts.acceptLabel, texts.cancelLabel,
                               parentWindow, chosen);
  }
  // A cancelled or failed dialog is released here and *outDialog stays null, so callers release
  // only after Chosen.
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
  WideTexts texts =
      PKRi_CopyTexts(options->defaultPath, nullptr, options->title,
                     options->acceptLabel, options->cancelLabel);
  IFileOpenDialog* dialog = nullptr;
  ChosenDetails chosen = {};
  // FOS_PICKFOLDERS is what turns the ordinary open dialog into one that chooses folders.
  DialogResult result =
      ShowFolderDialog(&dialog, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM, texts,
                       options->parentWindow, &chosen);
  if (result == Chosen) {
    WCHAR* filePath = nullptr;
    // Asks for the absolute parsing name, which for a file system folder is its full path.
    result =
        PKRi_TakeChosenPath(dialog, SIGDN_DESKTOPABSOLUTEPARSING, &filePath);
    // Released whether or not the path was taken; the path is a block of its own and is converted
    // afterwards.
    dialog->Release();
    if (result == Chosen) result = PKRi_DeliverPath(filePath, outPath);
  }
  // Needed after a cancel or failure too, to free choice values already read; only Chosen writes
  // them to the caller.
  PKRi_DeliverDetails(&chosen, result);
  PKRi_FreeTexts(&texts);
  return result;
}

DialogResult PKR_ShowPickFolders(PathSet* outPaths,
                                 const FolderOptions* options) {
  if (PKRi_CloserIsClosed()) return Cancelled;
  WideTexts texts =
      PKRi_CopyTexts(options->defaultPath, nullptr, options->title,
                     options->acceptLabel, options->cancelLabel);
  IFileOpenDialog* dialog = nullptr;
  ChosenDetails chosen = {};
  DialogResult result = ShowFolderDialog(
      &dialog, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT,
      texts, options->parentWindow, &chosen);
  if (result == Chosen) {
    // The array holds its own reference, so it stays valid once the dialog is released.
    result = PKRi_TakeChosenSet(dialog, outPaths);
    dialog->Release();
  }
  PKRi_DeliverDetails(&chosen, result);
  PKRi_FreeTexts(&texts);
  return result;
}
