// The simulated platform's shared state, used by its parts only. One
// recursive lock guards all of it: a Release can end an object that releases
// others, and Show waits on it while the user holds a dialog open.
#ifndef SIM_STATE_H_
#define SIM_STATE_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim_control.h"
#include "sim_windows.h"

namespace sim::detail {

using Lock = std::unique_lock<std::recursive_mutex>;
Lock LockState();
// Notified whenever held dialogs are released or start showing.
std::condition_variable_any& StateChanged();

struct Apartment {
  int initCount = 0;
  bool multithreaded = false;
  int liveObjects = 0;  // objects obtained on this thread still alive
  ApartmentAudit audit;
};

struct HeldDialog {
  std::string title;
  bool released = false;
};

using Clock = std::chrono::steady_clock;

// A thread's message queue, its WH_GETMESSAGE hooks and its thread timers.
// A thread has one once it made a call that needs it (a hook, a timer, a
// peek, a shown dialog), as on Windows.
struct PostedMessage {
  MSG message;
  int generation;
};
struct Hook {
  HHOOK handle;
  HOOKPROC procedure;
  int generation;
};
struct Timer {
  UINT_PTR id;
  UINT elapseMs;
  Clock::time_point due;
  int generation;
};
struct MessageQueue {
  std::deque<PostedMessage> posted;
  std::vector<Hook> hooks;  // the one installed last first
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
};

// A top-level window: one a test made, or one of a shown dialog's (its own,
// a hidden helper it owns as the Shell's dialogs do, and its prompt).
struct Window {
  enum class Kind { Test, Dialog, Helper, Prompt };
  Kind kind = Kind::Test;
  int thread = 0;
  HWND owner = nullptr;
  bool visible = true;
  bool enabled = true;
};

struct State {
  int generation = 1;  // advanced by Reset
  bool recording = true;
  std::vector<Call> journal;
  // Looked up by the operation's name as it comes, with no string made of
  // it but the key of an operation counted for the first time.
  std::map<std::string, int, std::less<>> callCounts;
  std::map<std::string, std::map<int, HRESULT>, std::less<>> faults;
  int allocationCounts[2] = {0, 0};
  int failingAllocation[2] = {0, 0};
  bool withholdDialog2 = false;
  std::map<std::string, HRESULT> parsingResults;
  std::vector<Answer> answers;
  std::vector<HeldDialog*> held;
  int showing = 0;
  std::vector<ShownDialog> shown;
  // The folder last chosen in a dialog under each client GUID (GuidText).
  std::map<std::string, std::string> folderByClientGuid;
  std::vector<std::string> violations;
  std::map<int, Apartment> apartments;
  // Live blocks and objects, each with the generation that obtained it.
  std::unordered_map<void*, int> heapBlocks[2];
  std::unordered_map<void*, int> coTaskMemBlocks;
  std::unordered_map<const void*, int> liveObjects;
  std::map<std::string, std::map<int, std::function<void()>>, std::less<>>
      callActions;
  std::map<int, MessageQueue> queues;  // by thread number
  std::map<uintptr_t, Window> windows;
  uintptr_t nextWindow = 0x10010;
  uintptr_t nextHook = 0x20010;
  int nextObjectNumber = 1;
  int nextThread = 1;
  uint64_t changes = 0;
  std::vector<std::pair<ChangeObserver, void*>> observers;
};

// All of these expect the lock to be held.
State& GetState();
Apartment& CurrentApartment();
void AddViolation(std::string text);
// Moves the change count on and tells the observers and the waiters of
// StateChanged(); every change of the state calls it.
void Changed();
// Counts one call of the operation, runs the action set for it (OnCall) and
// gives the fault scripted for it, or S_OK when there is none.
HRESULT TakeFault(const char* operation);
void Record(const std::string& object, const char* operation,
            std::vector<std::string> args, HRESULT result);
// Record with the arguments made by `format` only while the journal is
// kept: formatting them is most of a call's cost in long runs that keep none.
template <class Format>
void RecordFormatted(const std::string& object, const char* operation,
                     Format format, HRESULT result) {
  if (GetState().recording) {
    Record(object, operation, format(), result);
  } else {
    Changed();
  }
}

// Text helpers. Ill-formed input becomes U+FFFD, as the platform does.
std::u16string Utf8ToUtf16(const char* text, size_t length);
std::string Utf16ToUtf8(const char16_t* text, size_t length);
std::string ToUtf8(LPCWSTR text);
std::string Quote(LPCWSTR text);
std::string Hex(uint64_t value);
std::string GuidName(REFIID iid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex.
std::string GuidText(REFGUID guid);

// The bookkeeping every simulated Shell object shares: its journal name, its
// references, the thread that obtained it, and checks of each use.
class SimObject {
 public:
  explicit SimObject(const char* kind);
  virtual ~SimObject();
  SimObject(const SimObject&) = delete;
  SimObject& operator=(const SimObject&) = delete;

  const std::string& name() const { return name_; }
  ULONG AddRefObject();
  ULONG ReleaseObject();  // ends the object at its last reference
  // Records misuse: a call from another thread than the one that obtained
  // the object, or with COM not running on it. Expects the lock held.
  void CheckUse(const char* operation) const;

 private:
  std::string name_;
  int ownerThread_;
  ULONG references_ = 1;
};

// Message queues and windows (sim_user.cpp), for the dialogs' modal loop.
MessageQueue& QueueOf(int thread);
// Takes (or, without `remove`, looks at) the thread's first posted message
// that passes the filter of PeekMessage, else a WM_TIMER of a due timer.
bool TakeMessage(int thread, HWND window, UINT first, UINT last, bool remove,
                 MSG* out);
// When the thread's next timer is due; false when it runs none.
bool NextTimerDue(int thread, Clock::time_point* due);
// Runs the thread's WH_GETMESSAGE hooks on a message just taken, with the
// lock released meanwhile, as a loop of the thread would.
void RunMessageHooks(Lock& lock, int thread, UINT removal, MSG* message);
Window* FindWindow(HWND window);  // null: no window
bool IsLiveWindow(HWND window);
// Makes a window of the calling thread.
HWND MakeWindow(Window::Kind kind, HWND owner, bool visible);
void RemoveWindow(HWND window);
// Sets whether a live window is enabled; gives whether it was.
bool SetWindowEnabled(HWND window, bool enabled);

// The message boxes' part of the audit, and of Reset
// (sim_task_dialog.cpp).
void AuditTaskDialogs(Audit* audit);
void ResetTaskDialogs();

// Makes a dialog object for CoCreateInstance.
HRESULT CreateDialogObject(bool save, REFIID riid, void** ppv);

void* TrackedAlloc(Heap heap, size_t size);
void TrackedFree(Heap heap, void* block);

}  // namespace sim::detail

#endif  // SIM_STATE_H_
