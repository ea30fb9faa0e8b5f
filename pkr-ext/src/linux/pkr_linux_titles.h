// The window titles of the dialogs that the caller gave no title: what a
// desktop user expects there. Without one, GTK and the tools would show the
// program's name (tessaly-gtk-chooser, zenity). The portal's backends
// choose their own and get none of these.
#ifndef PKR_LINUX_TITLES_H_
#define PKR_LINUX_TITLES_H_

#include "pkr_linux_dialog.h"

inline constexpr char kOpenFileTitle[] = "Open File";
inline constexpr char kOpenFilesTitle[] = "Open Files";
inline constexpr char kSaveFileTitle[] = "Save File";
inline constexpr char kSelectFolderTitle[] = "Select Folder";
inline constexpr char kSelectFoldersTitle[] = "Select Folders";

// The caller's title, or the one of the dialog's kind when it gave none
// (absent or empty).
inline const char* PKRi_DialogTitle(const LinuxDialog& dialog) {
  if (dialog.title != nullptr && dialog.title[0] != '\0') return dialog.title;
  if (dialog.method == kSaveFile) return kSaveFileTitle;
  if (dialog.directory) {
    return dialog.multiple ? kSelectFoldersTitle : kSelectFolderTitle;
  }
  return dialog.multiple ? kOpenFilesTitle : kOpenFileTitle;
}

#endif  // PKR_LINUX_TITLES_H_
