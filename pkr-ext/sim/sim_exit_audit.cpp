// The audit as JSON, and its writing when the process ends, so that a test
// can check a process that ended itself (process.exit() with dialogs open)
// released everything on every thread.

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "sim_state.h"

namespace sim {

namespace {

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  // The loop variable must be unsigned: where char is signed, a byte of a multi-byte character
  // would be negative, pass the test for < 0x20 and be escaped as a control character.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Never destroyed: it is read by the exit handler, after static objects
// made later than it may have gone.
std::string* g_exitAuditPath = nullptr;

void WriteExitAudit() {
  std::string path;
  {
    // The lock covers only the copy of the path, so it is not held by this function while the
    // audit is taken and the file written.
    auto lock = detail::LockState();
    // An empty path turns the writing off, because a handler given to atexit cannot be withdrawn.
    if (g_exitAuditPath == nullptr || g_exitAuditPath->empty()) return;
    path = *g_exitAuditPath;
  }
  std::string json = AuditJson(TakeAudit()) + "\n";
  FILE* file = fopen(path.c_str(), "w");
  if (file == nullptr) {
    fprintf(stderr, "stand-in: cannot write the exit audit to %s\n",
            path.c_str());
    return;
  }
  fwrite(json.data(), 1, json.size(), file);
  fclose(file);
}

}  // namespace

// The verdict and the list of problems come from one AuditIsClean call, so the two always describe
// the same audit.
std::string AuditJson(const Audit& audit) {
  std::string problems;
  bool clean = AuditIsClean(audit, &problems);
  std::ostringstream json;
  json << "{\"liveObjects\":" << audit.liveObjects
       << ",\"coTaskMemBlocks\":" << audit.coTaskMemBlocks
       << ",\"backendHeapBlocks\":" << audit.backendHeapBlocks
       << ",\"bindingHeapBlocks\":" << audit.bindingHeapBlocks
       << ",\"hooks\":" << audit.hooks << ",\"timers\":" << audit.timers
       << ",\"postedMessages\":" << audit.postedMessages
       << ",\"activationContexts\":" << audit.activationContexts
       << ",\"activeContexts\":" << audit.activeContexts
       << ",\"loadedLibraries\":" << audit.loadedLibraries
       << ",\"apartments\":[";
  for (size_t i = 0; i < audit.apartments.size(); ++i) {
    const ApartmentAudit& apartment = audit.apartments[i];
    json << (i ? "," : "") << "{\"thread\":" << apartment.thread
         << ",\"starts\":" << apartment.starts << ",\"ends\":" << apartment.ends
         << ",\"changedMode\":" << apartment.changedMode << "}";
  }
  json << "],\"violations\":[";
  for (size_t i = 0; i < audit.violations.size(); ++i) {
    json << (i ? "," : "") << JsonText(audit.violations[i]);
  }
  json << "],\"clean\":" << (clean ? "true" : "false")
       << ",\"problems\":" << JsonText(problems) << "}";
  return json.str();
}

// The last path set before the exit is the one used. The handler is registered once, at the first
// non-empty path; registering it on each call would write the file repeatedly.
void WriteAuditAtExit(const std::string& path) {
  static std::once_flag registered;
  {
    auto lock = detail::LockState();
    if (g_exitAuditPath == nullptr) g_exitAuditPath = new std::string();
    *g_exitAuditPath = path;
  }
  if (!path.empty()) {
    std::call_once(registered, [] { std::atexit(WriteExitAudit); });
  }
}

}  // namespace sim
