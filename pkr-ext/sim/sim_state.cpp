// The simulated platform's journal, faults, apartments bookkeeping and
// audits, and the control calls that act on them.

#include "sim_state.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string_view>

namespace sim {
namespace detail {

namespace {
// Code that already holds the lock comes back for it: CurrentApartment() calls CurrentThread(),
// which locks again to number a new thread, and an OnCall action run by TakeFault() may call
// FailCall(). A plain mutex would deadlock there.
std::recursive_mutex g_mutex;
std::condition_variable_any g_changed;
// 0 means not numbered yet. CurrentThread() hands out numbers from nextThread, which starts at 1,
// so no thread is given 0.
thread_local int t_thread = 0;
}  // namespace

Lock LockState() { return Lock(g_mutex); }
std::condition_variable_any& StateChanged() { return g_changed; }

State& GetState() {
  static State* state = [] {
    State* made = new State();  // never destroyed: threads may outlive it
    // Room for a few hundred thousand live blocks from the start, so that
    // tracking costs the same per block for small and for large calls.
    for (auto& blocks : made->heapBlocks) blocks.reserve(1 << 18);
    return made;
  }();
  return *state;
}

// The map makes an empty entry when a thread first asks, so the thread's number is written into
// its audit here. The reference stays valid while other threads add theirs, since std::map does
// not move its entries.
Apartment& CurrentApartment() {
  int thread = CurrentThread();
  Apartment& apartment = GetState().apartments[thread];
  apartment.audit.thread = thread;
  return apartment;
}

// A violation does not stop the call that caused it. It is kept until Reset(), copied out by
// TakeAudit(), and alone is enough to make AuditIsClean() false.
void AddViolation(std::string text) {
  GetState().violations.push_back(std::move(text));
  Changed();
}

void Changed() {
  State& state = GetState();
  ++state.changes;
  // Observers run on the changing thread, under the lock its caller holds. An observer must not
  // add or remove observers from here, since that would alter the vector while this loop walks it.
  for (const auto& observer : state.observers) observer.first(observer.second);
  StateChanged().notify_all();
}

// Calls are numbered from 1 since the last Reset(). After FailCall("LoadLibraryW", 2, E_FAIL) the
// first call counts 1, finds no entry and gets S_OK; the second counts 2 and gets E_FAIL; the
// third gets S_OK again.
HRESULT TakeFault(const char* operation) {
  State& state = GetState();
  // Compared as a view: measured once, and no string made.
  std::string_view name(operation);
  auto count = state.callCounts.find(name);
  if (count == state.callCounts.end()) {
    count = state.callCounts.emplace(name, 0).first;
  }
  int nth = ++count->second;
  auto actions = state.callActions.find(name);
  if (actions != state.callActions.end()) {
    auto action = actions->second.find(nth);
    if (action != actions->second.end()) {
      // The action is moved out and erased before it runs, because it may itself script actions or
      // call Reset(), which would change the map that holds it. It therefore runs once, with the
      // lock held.
      std::function<void()> run = std::move(action->second);
      actions->second.erase(action);
      run();
    }
  }
  // Looked up only after the action has run, so an action that scripts a fault for this same
  // operation and number still decides the result of this call.
  auto faults = state.faults.find(name);
  if (faults == state.faults.end()) return S_OK;
  auto fault = faults->second.find(nth);
  return fault == faults->second.end() ? S_OK : fault->second;
}

void Record(const std::string& object, const char* operation,
            std::vector<std::string> args, HRESULT result) {
  if (GetState().recording) {
    GetState().journal.push_back(
        Call{CurrentThread(), object, operation, std::move(args), result});
  }
  // Reached with the journal off too: the change count must move and the waiters must wake whether
  // or not the call is kept.
  Changed();
}

// Null and an empty string both come back empty. Where the difference matters, callers test the
// pointer themselves, as the has... fields of ShownMessageBox do, or use Quote().
std::string ToUtf8(LPCWSTR text) {
  if (text == nullptr) return std::string();
  size_t length = 0;
  while (text[length] != 0) ++length;
  return Utf16ToUtf8(text, length);
}

// A null pointer gives the bare word null, while a string with that text gives it in quotes, so
// the journal keeps the two apart.
std::string Quote(LPCWSTR text) {
  if (text == nullptr) return "null";
  return "\"" + ToUtf8(text) + "\"";
}

std::string Hex(uint64_t value) {
  char buffer[32];
  // The longest result is 0x with 16 digits, 18 characters and the terminator, so the buffer
  // cannot be too short. 26 gives 0x1A, without leading zeros.
  snprintf(buffer, sizeof buffer, "0x%llX",
           static_cast<unsigned long long>(value));
  return buffer;
}

std::string GuidName(REFIID iid) {
  struct Named {
    const GUID* guid;
    const char* name;
  };
  static const Named kNames[] = {
      {&IID_IUnknown, "IUnknown"},
      {&IID_IOleWindow, "IOleWindow"},
      {&IID_IModalWindow, "IModalWindow"},
      {&IID_IFileDialog, "IFileDialog"},
      {&IID_IFileDialog2, "IFileDialog2"},
      {&IID_IFileDialogCustomize, "IFileDialogCustomize"},
      {&IID_IFileOpenDialog, "IFileOpenDialog"},
      {&IID_IFileSaveDialog, "IFileSaveDialog"},
      {&IID_IShellItem, "IShellItem"},
      {&IID_IShellItemArray, "IShellItemArray"},
      {&CLSID_FileOpenDialog, "FileOpenDialog"},
      {&CLSID_FileSaveDialog, "FileSaveDialog"},
  };
  for (const Named& named : kNames) {
    if (*named.guid == iid) return named.name;
  }
  return "unknown-guid";
}

std::string GuidText(REFGUID guid) {
  // Written digit by digit: a dialog with a client GUID makes this text at
  // every call, and snprintf costs ten times as much.
  std::string text = "{";
  auto hex = [&](uint32_t value, int digits) {
    // Starts at the highest digit and keeps leading zeros. For 4 digits the shifts are 12, 8, 4
    // and 0, so 0x1AF is written as 01AF.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
      text += "0123456789ABCDEF"[(value >> shift) & 0xF];
    }
  };
  hex(guid.Data1, 8);
  text += '-';
  hex(guid.Data2, 4);
  text += '-';
  hex(guid.Data3, 4);
  text += '-';
  for (int i = 0; i < 8; ++i) {
    // The first two bytes of Data4 form the fourth group and the other six the last, so the hyphen
    // falls before byte 2.
    if (i == 2) text += '-';
    hex(guid.Data4[i], 2);
  }
  return text + "}";
}

}  // namespace detail

using detail::GetState;
using detail::LockState;

// Numbers follow the order in which threads first get here. The lock is taken only for that first
// call, and Reset() leaves the numbers alone, so a thread keeps its own from case to case.
int CurrentThread() {
  if (detail::t_thread == 0) {
    auto lock = LockState();
    detail::t_thread = GetState().nextThread++;
  }
  return detail::t_thread;
}

void Reset() {
  auto lock = LockState();
  detail::State& state = GetState();
  // Blocks, objects, hooks and timers that are still live are not forgotten. They keep the older
  // generation they were made in, and TakeAudit() counts only what carries the current one, so a
  // leak is charged to its own case.
  ++state.generation;
  state.recording = true;
  state.journal.clear();
  state.callCounts.clear();
  state.faults.clear();
  state.callActions.clear();
  // Messages still queued belong to the case before; hooks and timers stay
  // with the threads that own them.
  for (auto& entry : state.queues) entry.second.posted.clear();
  state.allocationCounts[0] = state.allocationCounts[1] = 0;
  state.failingAllocation[0] = state.failingAllocation[1] = 0;
  state.withholdDialog2 = false;
  state.parsingResults.clear();
  state.answers.clear();
  state.shown.clear();
  state.folderByClientGuid.clear();
  state.violations.clear();
  // A start still running counts as a start of the new case, so that its
  // end balances.
  for (auto& entry : state.apartments) {
    entry.second.audit =
        ApartmentAudit{entry.first, entry.second.initCount, 0, 0};
  }
  // Dialogs still held from an earlier case are let go.
  for (detail::HeldDialog* held : state.held) held->released = true;
  detail::ResetTaskDialogs();
  // Wakes the modal loops that sleep on StateChanged(). Without it a dialog just marked as
  // released would stay open until something else changed.
  detail::Changed();
}

uint64_t ChangeCount() {
  auto lock = LockState();
  return GetState().changes;
}

// The same pair added twice is called twice for each change, and then needs two removals.
void AddChangeObserver(ChangeObserver observer, void* context) {
  auto lock = LockState();
  GetState().observers.emplace_back(observer, context);
}

void RemoveChangeObserver(ChangeObserver observer, void* context) {
  auto lock = LockState();
  auto& observers = GetState().observers;
  for (auto it = observers.begin(); it != observers.end(); ++it) {
    if (it->first == observer && it->second == context) {
      // Erasing makes the iterator unusable, so the function returns at once. One registration
      // goes per call, and a pair that is not registered is ignored.
      observers.erase(it);
      return;
    }
  }
}

void SetParsingResult(const std::string& path, HRESULT result) {
  auto lock = LockState();
  GetState().parsingResults[path] = result;
}

// `nth` counts from the last Reset(), not from this call: after three calls of an operation, 4
// means the next one and 3 can no longer be reached. A second fault for the same operation and
// number replaces the first.
void FailCall(const std::string& operation, int nth, HRESULT result) {
  auto lock = LockState();
  GetState().faults[operation][nth] = result;
}

// The action runs on the thread that makes the call, inside TakeFault() with the lock held. It
// must not wait for another thread that needs the simulated state.
void OnCall(const std::string& operation, int nth,
            std::function<void()> action) {
  auto lock = LockState();
  GetState().callActions[operation][nth] = std::move(action);
}

void FailAllocation(Heap heap, int kth) {
  auto lock = LockState();
  GetState().failingAllocation[static_cast<int>(heap)] = kth;
}

int AllocationCount(Heap heap) {
  auto lock = LockState();
  return GetState().allocationCounts[static_cast<int>(heap)];
}

void WithholdFileDialog2(bool withhold) {
  auto lock = LockState();
  GetState().withholdDialog2 = withhold;
}

// With recording off, calls are still counted, faults still strike and violations are still kept.
// Only the journal and the list of shown message boxes stop growing.
void SetRecording(bool record) {
  auto lock = LockState();
  GetState().recording = record;
}

// Returns a copy made under the lock, so the caller can read it while other threads go on
// recording.
std::vector<Call> Journal() {
  auto lock = LockState();
  return GetState().journal;
}

std::string DescribeResult(HRESULT result) {
  struct Named {
    HRESULT code;
    const char* name;
  };
  static const Named kNames[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_FAIL, "E_FAIL"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {E_ACCESSDENIED, "E_ACCESSDENIED"},
      {RPC_E_CHANGED_MODE, "RPC_E_CHANGED_MODE"},
      {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
      {HRESULT_FROM_WIN32(ERROR_CANCELLED), "ERROR_CANCELLED"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND"},
      {HRESULT_FROM_WIN32(ERROR_INVALID_DRIVE), "ERROR_INVALID_DRIVE"},
  };
  for (const Named& named : kNames) {
    if (named.code == result) return named.name;
  }
  // The cast to 32 bits comes before the widening to 64. An unnamed failure such as 0x8007007E is
  // negative as an HRESULT and would otherwise be printed as 0xFFFFFFFF8007007E.
  return detail::Hex(static_cast<uint32_t>(result));
}

// Gives one line per call, for example: kernel32 LoadLibraryW("comctl32.dll") -> S_OK. The
// arguments are printed as they were formatted when recorded.
std::string Describe(const Call& call) {
  std::ostringstream text;
  text << call.object << " " << call.operation << "(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    text << (i ? ", " : "") << call.args[i];
  }
  text << ") -> " << DescribeResult(call.result);
  return text.str();
}

// A snapshot that clears nothing, so it can be taken repeatedly within a case. It must come before
// the next Reset(), which moves the generation on and drops the violations.
Audit TakeAudit() {
  auto lock = LockState();
  detail::State& state = GetState();
  Audit audit;
  // Generic because the maps differ in key type. An entry's value is the generation that obtained
  // it; in generation 3, entries marked 1, 3 and 3 count as 2.
  auto countCurrent = [&](const auto& blocks) {
    int count = 0;
    for (const auto& block : blocks) {
      if (block.second == state.generation) ++count;
    }
    return count;
  };
  audit.liveObjects = countCurrent(state.liveObjects);
  audit.coTaskMemBlocks = countCurrent(state.coTaskMemBlocks);
  audit.backendHeapBlocks = countCurrent(state.heapBlocks[0]);
  audit.bindingHeapBlocks = countCurrent(state.heapBlocks[1]);
  for (const auto& entry : state.queues) {
    const detail::MessageQueue& queue = entry.second;
    for (const auto& hook : queue.hooks) {
      if (hook.generation == state.generation) ++audit.hooks;
    }
    for (const auto& timer : queue.timers) {
      if (timer.generation == state.generation) ++audit.timers;
    }
    for (const auto& posted : queue.posted) {
      if (posted.generation == state.generation) ++audit.postedMessages;
    }
  }
  for (const auto& entry : state.apartments) {
    const ApartmentAudit& apartment = entry.second.audit;
    // Threads that neither started nor ended COM in this case are left out, though their entries
    // stay in the map.
    if (apartment.starts || apartment.ends || apartment.changedMode) {
      audit.apartments.push_back(apartment);
    }
  }
  detail::AuditTaskDialogs(&audit);
  audit.violations = state.violations;
  return audit;
}

// The verdict is simply whether any text was written, so a new kind of leak must add text here to
// make an audit fail. `problems` may be null, and is set to an empty string when there is nothing
// to report.
bool AuditIsClean(const Audit& audit, std::string* problems) {
  std::ostringstream text;
  if (audit.liveObjects) text << audit.liveObjects << " live objects; ";
  if (audit.coTaskMemBlocks) {
    text << audit.coTaskMemBlocks << " CoTaskMem blocks; ";
  }
  if (audit.backendHeapBlocks) {
    text << audit.backendHeapBlocks << " backend heap blocks; ";
  }
  if (audit.bindingHeapBlocks) {
    text << audit.bindingHeapBlocks << " binding heap blocks; ";
  }
  if (audit.hooks) text << audit.hooks << " message hooks installed; ";
  if (audit.timers) text << audit.timers << " timers running; ";
  if (audit.postedMessages) {
    text << audit.postedMessages << " posted messages not taken; ";
  }
  if (audit.activationContexts) {
    text << audit.activationContexts << " activation contexts not released; ";
  }
  if (audit.activeContexts) {
    text << audit.activeContexts << " activation contexts still active; ";
  }
  if (audit.loadedLibraries) {
    text << audit.loadedLibraries << " libraries still loaded; ";
  }
  for (const ApartmentAudit& apartment : audit.apartments) {
    // Only an imbalance is a problem. A changed mode puts the thread into the audit but adds no
    // text here.
    if (apartment.starts != apartment.ends) {
      text << "thread " << apartment.thread << " started COM "
           << apartment.starts << " times and ended it " << apartment.ends
           << " times; ";
    }
  }
  for (const std::string& violation : audit.violations) {
    text << violation << "; ";
  }
  if (problems != nullptr) *problems = text.str();
  return text.str().empty();
}

}  // namespace sim
