// Shows the Shell's dialogs with the backend's extras (PKR_UseExtras), on
// Windows itself (under Wine here), for the e2e test that answers them like
// a user.
//
// Usage: extras_test.exe SCENARIO TITLE EVENTS_FILE FOLDER_A FOLDER_B
//
// Every dialog runs on the main thread as a dialog job runs it: PKR_Init,
// PKR_UseExtras, the operation, PKR_Quit. Each outcome is appended to
// EVENTS_FILE as one JSON line {"event":"result","title",...,"result",
// "path","filterIndex","choices":[...]}; the last line is
// {"event":"finished"}.
//
// Scenarios:
//   choices     an open dialog over FOLDER_A with the filters Text (txt) and
//               Data (csv), the second current (filterIndex 1), a check box
//               "Read-only" checked and a list "Encoding" (UTF-8, Latin-1)
//               on Latin-1: what the user leaves comes back
//   no-prompt   a save dialog in FOLDER_A with the overwrite question left
//               out (FOLDER_A holds existing.txt)
//   remember    three save dialogs with the default folder FOLDER_A: TITLE 1
//               and TITLE 2 remembered as "tessaly e2e", TITLE 3 as "other"

// clang-format off
#include <windows.h>  // First: the others need its types.
#include <shellapi.h>
// clang-format on

#include <stdio.h>

#include <string>
#include <vector>

#include "../support/e2e_text.h"
#include "pkr.h"

namespace {

using e2e::Json;
using e2e::ToUtf8;

std::wstring g_eventsFile;

// Appends one line; the file is opened for each so that a crash loses none.
void WriteEvent(const std::string& fields) {
  std::string line = "{" + fields + "}\n";
  HANDLE file = CreateFileW(g_eventsFile.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
  CloseHandle(file);
}

const char* ResultName(DialogResult result) {
  switch (result) {
    case Chosen:
      return "Chosen";
    case Cancelled:
      return "Cancelled";
    default:
      return "Failed";
  }
}

const FilterItem kFilters[] = {{"Text", "txt"}, {"Data", "csv"}};
const DialogChoiceItem kEncodings[] = {{"utf8", "UTF-8"},
                                       {"latin1", "Latin-1"}};
const DialogChoice kChoices[] = {{"ro", "Read-only", nullptr, 0, 1},
                                 {"enc", "Encoding", kEncodings, 2, 1}};

// One dialog on this thread with `extras`; its outcome as one line.
void RunDialog(bool save, const std::string& title, const std::string& folder,
               const DialogExtras& extras) {
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < extras.choiceCount; ++i) {
    values.push_back(extras.choices[i].initial);
  }
  DialogDetails details = {PKR_NO_FILTER_INDEX,
                           values.empty() ? nullptr : values.data()};
  DialogResult result = PKR_Init();
  char* path = nullptr;
  if (result == Chosen) {
    PKR_UseExtras(&extras, &details);
    if (save) {
      SaveFileOptions options = {};
      options.filterList = kFilters;
      options.filterCount = 2;
      options.defaultPath = folder.c_str();
      options.title = title.c_str();
      result = PKR_ShowSaveFile(&path, &options);
    } else {
      OpenFileOptions options = {};
      options.filterList = kFilters;
      options.filterCount = 2;
      options.defaultPath = folder.c_str();
      options.title = title.c_str();
      result = PKR_ShowOpenFile(&path, &options);
    }
    PKR_UseExtras(nullptr, nullptr);
  }
  const char* error = result == Failed ? PKR_GetError() : nullptr;
  std::string choices = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    choices += (i ? "," : "") + std::to_string(values[i]);
  }
  choices += "]";
  WriteEvent("\"event\":\"result\",\"title\":" + Json(title) +
             ",\"result\":\"" + ResultName(result) +
             "\",\"path\":" + Json(path ? path : "") +
             ",\"error\":" + Json(error ? error : "") + ",\"filterIndex\":" +
             (details.filterIndex == PKR_NO_FILTER_INDEX
                  ? std::string("null")
                  : std::to_string(details.filterIndex)) +
             ",\"choices\":" + choices);
  if (path != nullptr) PKR_FreePath(path);
  PKR_Quit();
}

DialogExtras NoExtras() {
  DialogExtras extras = {};
  extras.filterIndex = PKR_NO_FILTER_INDEX;
  return extras;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 6) {
    fprintf(stderr,
            "usage: extras_test SCENARIO TITLE EVENTS_FILE FOLDER_A "
            "FOLDER_B\n");
    return 2;
  }
  std::string scenario = ToUtf8(argv[1]);
  std::string title = ToUtf8(argv[2]);
  g_eventsFile = argv[3];
  std::string folderA = ToUtf8(argv[4]);
  LocalFree(argv);

  if (scenario == "choices") {
    DialogExtras extras = NoExtras();
    extras.filterIndex = 1;
    extras.choices = kChoices;
    extras.choiceCount = 2;
    RunDialog(false, title, folderA, extras);
  } else if (scenario == "no-prompt") {
    DialogExtras extras = NoExtras();
    extras.flags = PKR_NO_OVERWRITE_PROMPT;
    RunDialog(true, title, folderA, extras);
  } else if (scenario == "remember") {
    DialogExtras remembered = NoExtras();
    remembered.rememberAs = "tessaly e2e";
    DialogExtras other = NoExtras();
    other.rememberAs = "other";
    RunDialog(true, title + " 1", folderA, remembered);
    RunDialog(true, title + " 2", folderA, remembered);
    RunDialog(true, title + " 3", folderA, other);
  } else {
    fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  WriteEvent("\"event\":\"finished\"");
  return 0;
}
