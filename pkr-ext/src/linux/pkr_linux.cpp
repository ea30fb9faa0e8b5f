// The backend's Linux implementation of pkr.h: start-up, the last-error
// text, memory, the five dialogs and path sets. Each dialog goes through the
// chain of providers (pkr_linux_chain.cpp): the desktop portal, our GTK
// chooser, zenity or kdialog.

#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "pkr.h"
#include "pkr_linux_dialog.h"
#include "pkr_linux_internal.h"
#include "pkr_linux_messages.h"
#include "pkr_linux_save_name.h"

namespace msg = pkr_linux_messages;

namespace {

// Several dialogs may run at once, each on its own thread: each reads the
// message of its own failure.
thread_local const char* t_lastError = nullptr;

// The extras the thread's dialogs are to use, as PKR_UseExtras named them.
thread_local const DialogExtras* t_extras = nullptr;
thread_local DialogDetails* t_details = nullptr;

uint32_t ChoiceCount() {
  return t_extras != nullptr ? t_extras->choiceCount : 0;
}

// What the provider writes of the user's choice, apart from the caller's
// details until the whole operation has succeeded.
struct ChosenScratch {
  LinuxChosen chosen;
  bool asked;
};

// Preset to the caller's details; false (a message recorded) when out of
// memory.
bool StartChosen(ChosenScratch* scratch) {
  *scratch = ChosenScratch{{PKR_NO_FILTER_INDEX, nullptr}, false};
  if (t_details == nullptr) return true;
  scratch->asked = true;
  scratch->chosen.filterIndex = t_details->filterIndex;
  uint32_t count = ChoiceCount();
  if (count == 0) return true;
  uint32_t* values =
      static_cast<uint32_t*>(PKRi_Malloc(count * sizeof(uint32_t)));
  if (values == nullptr) return false;
  memcpy(values, t_details->choiceValues, count * sizeof(uint32_t));
  scratch->chosen.choiceValues = values;
  return true;
}

// On Chosen hands the scratch to the caller's details; always frees it.
void EndChosen(ChosenScratch* scratch, DialogResult result) {
  if (result == Chosen && scratch->asked) {
    t_details->filterIndex = scratch->chosen.filterIndex;
    uint32_t count = ChoiceCount();
    if (count > 0) {
      memcpy(t_details->choiceValues, scratch->chosen.choiceValues,
             count * sizeof(uint32_t));
    }
  }
  if (scratch->chosen.choiceValues != nullptr) {
    PKRi_Free(scratch->chosen.choiceValues);
  }
  *scratch = ChosenScratch{};
}

// Resolves the default folder, runs the dialog and frees the folder again.
DialogResult ShowDialog(LinuxDialog* dialog, const char* defaultPath,
                        LinuxChosen* chosen, PathSetHandle* outPaths) {
  char* folder = PKRi_ResolveDefaultFolder(defaultPath);
  dialog->folder = folder;
  dialog->extras = t_extras;
  dialog->chosen = chosen;
  DialogResult result = PKRi_RunDialog(*dialog, outPaths);
  if (folder != nullptr) PKRi_Free(folder);
  return result;
}

LinuxDialog OpenDialog(const OpenFileOptions& options, bool multiple) {
  LinuxDialog dialog{};
  dialog.method = kOpenFile;
  dialog.multiple = multiple;
  dialog.filterList = options.filterList;
  dialog.filterCount = options.filterCount;
  dialog.title = options.title;
  dialog.acceptLabel = options.acceptLabel;
  dialog.cancelLabel = options.cancelLabel;
  dialog.parentWindow = options.parentWindow;
  return dialog;
}

LinuxDialog FolderDialog(const FolderOptions& options, bool multiple) {
  LinuxDialog dialog{};
  dialog.method = kOpenFile;
  dialog.multiple = multiple;
  dialog.directory = true;
  dialog.title = options.title;
  dialog.acceptLabel = options.acceptLabel;
  dialog.cancelLabel = options.cancelLabel;
  dialog.parentWindow = options.parentWindow;
  return dialog;
}

// The one path of a single choice; the list's array is freed.
char* TakeOnlyPath(PathSetHandle* list) {
  char* path = list->paths[0];
  PKRi_Free(list->paths);
  *list = PathSetHandle{};
  return path;
}

// The list moved into a PathSet of its own.
DialogResult DeliverSet(PathSetHandle* list, PathSet* outPaths) {
  PathSetHandle* set =
      static_cast<PathSetHandle*>(PKRi_Malloc(sizeof(PathSetHandle)));
  if (set == nullptr) {
    PKRi_FreePathList(list);
    return Failed;
  }
  *set = *list;
  *outPaths = set;
  return Chosen;
}

DialogResult ShowSingle(LinuxDialog* dialog, const char* defaultPath,
                        char** outPath) {
  ChosenScratch scratch;
  if (!StartChosen(&scratch)) return Failed;
  PathSetHandle list{};
  DialogResult result = ShowDialog(
      dialog, defaultPath, scratch.asked ? &scratch.chosen : nullptr, &list);
  if (result == Chosen) *outPath = TakeOnlyPath(&list);
  EndChosen(&scratch, result);
  return result;
}

DialogResult ShowMultiple(LinuxDialog* dialog, const char* defaultPath,
                          PathSet* outPaths) {
  ChosenScratch scratch;
  if (!StartChosen(&scratch)) return Failed;
  PathSetHandle list{};
  DialogResult result = ShowDialog(
      dialog, defaultPath, scratch.asked ? &scratch.chosen : nullptr, &list);
  if (result == Chosen) result = DeliverSet(&list, outPaths);
  EndChosen(&scratch, result);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up, errors and memory.

// Nothing to start per thread: each dialog makes its own bus connection.
DialogResult PKR_Init(void) { return Chosen; }

void PKR_Quit(void) {}

void PKR_UseExtras(const DialogExtras* extras, DialogDetails* details) {
  t_extras = extras;
  t_details = details;
}

const char* PKR_GetError(void) { return t_lastError; }

void PKRi_SetError(const char* message) { t_lastError = message; }

DialogResult PKRi_Fail(const char* message) {
  PKRi_SetError(message);
  return Failed;
}

void* PKRi_Malloc(size_t size) {
  void* block = malloc(size);
  if (block == nullptr) PKRi_SetError(msg::kOutOfMemory);
  return block;
}

void PKRi_Free(void* block) { free(block); }

long long PKRi_MonotonicMs() {
  // Through syscall(): clock_gettime is in the C library itself only from
  // 2.17 on.
  timespec now = {0, 0};
  syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

char* PKRi_CopyBytes(const char* bytes, size_t length) {
  char* copy = static_cast<char*>(PKRi_Malloc(length + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, bytes, length);
  copy[length] = '\0';
  return copy;
}

void PKR_FreePath(char* path) { PKRi_Free(path); }

void PKRi_FreePathList(PathSetHandle* list) {
  for (uint32_t i = 0; i < list->count; ++i) PKRi_Free(list->paths[i]);
  if (list->paths != nullptr) PKRi_Free(list->paths);
  *list = PathSetHandle{};
}

// ---------------------------------------------------------------------------
// The dialogs.

DialogResult PKR_ShowOpenFile(char** outPath, const OpenFileOptions* options) {
  LinuxDialog dialog = OpenDialog(*options, false);
  return ShowSingle(&dialog, options->defaultPath, outPath);
}

DialogResult PKR_ShowOpenFiles(PathSet* outPaths,
                               const OpenFileOptions* options) {
  LinuxDialog dialog = OpenDialog(*options, true);
  return ShowMultiple(&dialog, options->defaultPath, outPaths);
}

DialogResult PKR_ShowSaveFile(char** outPath, const SaveFileOptions* options) {
  LinuxDialog dialog{};
  dialog.method = kSaveFile;
  dialog.filterList = options->filterList;
  dialog.filterCount = options->filterCount;
  dialog.name = options->defaultName;
  dialog.title = options->title;
  dialog.acceptLabel = options->acceptLabel;
  dialog.cancelLabel = options->cancelLabel;
  dialog.parentWindow = options->parentWindow;
  uint32_t current =
      t_extras != nullptr ? t_extras->filterIndex : PKR_NO_FILTER_INDEX;
  char* name = nullptr;
  if (!PKRi_SaveNameWithExtension(options->defaultName, options->filterList,
                                  options->filterCount, current, &name)) {
    return Failed;
  }
  if (name != nullptr) dialog.name = name;
  DialogResult result = ShowSingle(&dialog, options->defaultPath, outPath);
  if (name != nullptr) PKRi_Free(name);
  return result;
}

DialogResult PKR_ShowPickFolder(char** outPath, const FolderOptions* options) {
  LinuxDialog dialog = FolderDialog(*options, false);
  return ShowSingle(&dialog, options->defaultPath, outPath);
}

DialogResult PKR_ShowPickFolders(PathSet* outPaths,
                                 const FolderOptions* options) {
  LinuxDialog dialog = FolderDialog(*options, true);
  return ShowMultiple(&dialog, options->defaultPath, outPaths);
}

// ---------------------------------------------------------------------------
// Path sets.

DialogResult PKR_PathSetCount(PathSet pathSet, uint32_t* outCount) {
  *outCount = pathSet->count;
  return Chosen;
}

DialogResult PKR_PathSetPathAt(PathSet pathSet, uint32_t index,
                               char** outPath) {
  if (index >= pathSet->count) {
    PKRi_SetError(msg::kNoPathAtIndex);
    return Failed;
  }
  const char* path = pathSet->paths[index];
  char* copy = PKRi_CopyBytes(path, strlen(path));
  if (copy == nullptr) return Failed;
  *outPath = copy;
  return Chosen;
}

void PKR_PathSetRelease(PathSet pathSet) {
  PKRi_FreePathList(pathSet);
  PKRi_Free(pathSet);
}
