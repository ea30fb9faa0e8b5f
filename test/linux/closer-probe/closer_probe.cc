// Runs the backend's dialogs on threads of its own, each with a closer, as
// the binding does, so that closing can be tested against our stand-in
// portal with the backend alone. Lines on stdin:
//   open ID FUNCTION     start FUNCTION (pickFile, pickFiles, pickDirectory,
//                        pickDirectories, pickSaveFile) under closer ID
//   close ID             PKR_CloseDialog on closer ID, from this thread
//   quit                 wait for every dialog, free every closer, end
// One JSON line per finished dialog: {"id":..,"result":..,"paths":[..]}
// with the result Chosen, Cancelled or Failed (then "error" too).

#include <stdio.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pkr.h"

namespace {

std::mutex g_outputLock;

const char* ResultName(DialogResult result) {
  return result == Chosen      ? "Chosen"
         : result == Cancelled ? "Cancelled"
                               : "Failed";
}

// `error` is the failure's message, read before PKR_Quit.
void Report(const std::string& id, DialogResult result,
            const std::vector<std::string>& paths, const std::string& error) {
  std::ostringstream line;
  line << "{\"id\":\"" << id << "\",\"result\":\"" << ResultName(result)
       << "\",\"paths\":[";
  for (size_t i = 0; i < paths.size(); ++i) {
    line << (i ? "," : "") << "\"" << paths[i] << "\"";
  }
  line << "]";
  if (result == Failed) line << ",\"error\":\"" << error << "\"";
  line << "}";
  std::lock_guard<std::mutex> lock(g_outputLock);
  std::cout << line.str() << std::endl;
}

void RunDialog(const std::string& id, const std::string& function,
               DialogCloser closer) {
  PKR_Init();
  PKR_UseCloser(closer);
  // This program changes no environment variable: its own is safe to read.
  PKR_UseEnvironment(environ);
  OpenFileOptions open{};
  FolderOptions folder{};
  SaveFileOptions save{};
  std::vector<std::string> paths;
  char* path = nullptr;
  PathSet set = nullptr;
  DialogResult result = Failed;
  bool multiple = function == "pickFiles" || function == "pickDirectories";
  if (function == "pickFile") result = PKR_ShowOpenFile(&path, &open);
  if (function == "pickFiles") result = PKR_ShowOpenFiles(&set, &open);
  if (function == "pickDirectory") result = PKR_ShowPickFolder(&path, &folder);
  if (function == "pickDirectories") {
    result = PKR_ShowPickFolders(&set, &folder);
  }
  if (function == "pickSaveFile") result = PKR_ShowSaveFile(&path, &save);
  if (result == Chosen && multiple) {
    uint32_t count = 0;
    PKR_PathSetCount(set, &count);
    for (uint32_t i = 0; i < count; ++i) {
      char* item = nullptr;
      if (PKR_PathSetPathAt(set, i, &item) == Chosen) {
        paths.push_back(item);
        PKR_FreePath(item);
      }
    }
    PKR_PathSetRelease(set);
  } else if (result == Chosen) {
    paths.push_back(path);
    PKR_FreePath(path);
  }
  std::string error = result == Failed ? PKR_GetError() : "";
  PKR_UseCloser(nullptr);
  PKR_Quit();
  Report(id, result, paths, error);
}

}  // namespace

int main() {
  std::map<std::string, DialogCloser> closers;
  std::vector<std::thread> dialogs;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, id, function;
    words >> command >> id >> function;
    if (command == "open") {
      DialogCloser closer = nullptr;
      if (PKR_NewCloser(&closer) != Chosen) return 3;
      closers[id] = closer;
      dialogs.emplace_back(RunDialog, id, function, closer);
    } else if (command == "close") {
      PKR_CloseDialog(closers.at(id));
    } else if (command == "quit") {
      break;
    }
  }
  for (std::thread& dialog : dialogs) dialog.join();
  for (auto& entry : closers) PKR_FreeCloser(entry.second);
  return 0;
}
