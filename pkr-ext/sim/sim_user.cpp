// The windowing side of the platform as the backend and the dialogs meet it:
// thread ids, each thread's message queue with its WH_GETMESSAGE hooks and
// thread timers, and top-level windows that tests make to own dialogs.

#include <algorithm>

#include "sim_state.h"

namespace sim {
namespace detail {

namespace {

// The hooks of a message being handed round, for CallNextHookEx. A hook may
// take messages itself, so each run keeps the one it interrupts.
struct HookChain {
  // Copied from the queue before the first hook runs, so hooks set or removed while the message
  // goes round do not change this run.
  std::vector<HOOKPROC> procedures;
  // Index of the procedure that the next CallNextHookEx will run; once it equals the number of
  // procedures the chain is used up.
  size_t next = 0;
};
// Null outside a hook. It points at a chain on the stack of RunMessageHooks, so it must be put
// back before that function returns; being per thread, it needs no lock.
thread_local HookChain* t_chain = nullptr;

// Gives the window filter of a peek as the journal shows it. A handle of -1 asks for messages that
// belong to no window, and null sets no window limit.
std::string ThreadMessagesOnly(HWND window) {
  if (window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
    return "thread";
  }
  return window ? Hex(reinterpret_cast<uintptr_t>(window)) : "null";
}

std::string Bool(BOOL value) { return value ? "TRUE" : "FALSE"; }

// The window filter has three cases: -1 lets through only messages with a null window, null lets
// through all, and any other handle must match exactly. The range includes both ends, so first and
// last both set to WM_TIMER pass timer ticks alone.
bool Passes(const MSG& message, HWND window, UINT first, UINT last) {
  bool threadOnly = window == reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
  if (threadOnly && message.hwnd != nullptr) return false;
  if (!threadOnly && window != nullptr && message.hwnd != window) return false;
  // Only a pair of zeros lifts the range; first 0 with last 5 still limits messages to 0 through
  // 5.
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

}  // namespace

// Indexing makes an empty queue on a thread's first use. PostThreadMessageW depends on this: it
// looks a queue up without making one, and refuses a thread that has none yet.
MessageQueue& QueueOf(int thread) { return GetState().queues[thread]; }

// Takes the oldest posted message that passes the filter, or else makes a tick from a due timer.
// When it returns false, the output message is left as it was.
bool TakeMessage(int thread, HWND window, UINT first, UINT last, bool remove,
                 MSG* out) {
  MessageQueue& queue = QueueOf(thread);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!Passes(it->message, window, first, last)) continue;
    *out = it->message;
    // The erase ends the iterator's life, which is fine only because the function returns straight
    // after. A peek without removal leaves the queue alone and reports no change.
    if (remove) {
      queue.posted.erase(it);
      Changed();
    }
    return true;
  }
  // As on Windows, a due timer makes a WM_TIMER only when nothing posted
  // passes the filter.
  Clock::time_point now = Clock::now();
  // The first due timer in the order they were set wins, not the one that has been due longest.
  // The tick has no window, so a filter for one particular window never gets it.
  for (Timer& timer : queue.timers) {
    if (timer.due > now) continue;
    MSG tick = {};
    tick.message = WM_TIMER;
    tick.wParam = timer.id;
    if (!Passes(tick, window, first, last)) continue;
    *out = tick;
    if (remove) {
      // Counted from now and not from the old due time, so missed periods merge into one tick. A
      // 10 ms timer set at 0 and first taken at 35 ticks once and is next due at 45. Without
      // removal it stays due, and the next peek finds it again.
      timer.due = now + std::chrono::milliseconds(timer.elapseMs);
      Changed();
    }
    return true;
  }
  return false;
}

// Finds the earliest due time of the thread's timers, which may already have passed. No message
// filter is applied, and the output is left alone when the thread has no timers.
bool NextTimerDue(int thread, Clock::time_point* due) {
  const MessageQueue& queue = QueueOf(thread);
  if (queue.timers.empty()) return false;
  *due = queue.timers.front().due;
  for (const Timer& timer : queue.timers) *due = std::min(*due, timer.due);
  return true;
}

// Called with the lock held and returns with it held, but lets go of it while the hooks run, so
// callers must not rely on state they read before the call. Only the first procedure is run here;
// the others run only if each hook passes the message on through CallNextHookEx.
void RunMessageHooks(Lock& lock, int thread, UINT removal, MSG* message) {
  HookChain chain;
  for (const Hook& hook : QueueOf(thread).hooks) {
    chain.procedures.push_back(hook.procedure);
  }
  if (chain.procedures.empty()) return;
  // If a hook peeks for a message itself, this function runs again inside it. The inner run puts
  // the outer chain back at its end, so the outer hook's later CallNextHookEx continues where it
  // should.
  HookChain* interrupted = t_chain;
  t_chain = &chain;
  // Procedure 0 is called directly below, so the first CallNextHookEx must go to procedure 1.
  chain.next = 1;
  // Hooks call back into functions of this platform, such as CallNextHookEx, which take the lock
  // themselves.
  lock.unlock();
  chain.procedures[0](HC_ACTION, removal, reinterpret_cast<LPARAM>(message));
  lock.lock();
  t_chain = interrupted;
}

// The result points into the shared table, so use it only under the lock and not after the window
// has been removed. Null means there is no such window.
Window* FindWindow(HWND window) {
  auto& windows = GetState().windows;
  auto found = windows.find(reinterpret_cast<uintptr_t>(window));
  return found == windows.end() ? nullptr : &found->second;
}

bool IsLiveWindow(HWND window) { return FindWindow(window) != nullptr; }

// The window belongs to the calling thread, which later decides whose queue its messages go to and
// which EnumThreadWindows call lists it. The enabled flag is not set here and keeps the default of
// the type.
HWND MakeWindow(Window::Kind kind, HWND owner, bool visible) {
  State& state = GetState();
  uintptr_t handle = state.nextWindow;
  state.nextWindow += 4;
  Window& made = state.windows[handle];
  made.kind = kind;
  made.thread = CurrentThread();
  made.owner = owner;
  made.visible = visible;
  Changed();
  return reinterpret_cast<HWND>(handle);
}

// Messages already posted to the window stay in their queue, and windows it owned keep its handle
// as their owner.
void RemoveWindow(HWND window) {
  GetState().windows.erase(reinterpret_cast<uintptr_t>(window));
  Changed();
}

// Returns the state before the call. An unknown window also gives false, so a caller that must
// tell the two apart checks IsLiveWindow first, as EnableWindow does.
bool SetWindowEnabled(HWND window, bool enabled) {
  Window* found = FindWindow(window);
  if (found == nullptr) return false;
  bool was = found->enabled;
  if (was != enabled) {
    found->enabled = enabled;
    Changed();
  }
  return was;
}

}  // namespace detail

HWND CreateWindow() {
  auto lock = detail::LockState();
  return detail::MakeWindow(detail::Window::Kind::Test, nullptr, true);
}

void DestroyWindow(HWND window) {
  auto lock = detail::LockState();
  detail::Window* found = detail::FindWindow(window);
  if (found == nullptr || found->kind != detail::Window::Kind::Test) {
    // A window that is already gone and one of another kind are both noted as violations, and
    // nothing is removed.
    detail::AddViolation("DestroyWindow of " +
                         detail::Hex(reinterpret_cast<uintptr_t>(window)) +
                         ", which is not a window of the test's");
    return;
  }
  // Windows of other threads that it owns stay, as in Wine: a dialog it
  // owns goes on without it.
  detail::RemoveWindow(window);
}

bool WindowExists(HWND window) {
  auto lock = detail::LockState();
  return detail::IsLiveWindow(window);
}

// A window that no longer exists counts as not enabled.
bool WindowEnabled(HWND window) {
  auto lock = detail::LockState();
  detail::Window* found = detail::FindWindow(window);
  return found != nullptr && found->enabled;
}

}  // namespace sim

using sim::detail::GetState;
using sim::detail::Hex;
using sim::detail::LockState;
using sim::detail::QueueOf;
using sim::detail::Record;
using sim::detail::TakeFault;

DWORD GetCurrentThreadId() {
  auto lock = LockState();
  TakeFault("GetCurrentThreadId");  // counted, and its action run; no fault
  DWORD thread = static_cast<DWORD>(sim::CurrentThread());
  sim::detail::RecordFormatted(
      "user", "GetCurrentThreadId", [] { return std::vector<std::string>{}; },
      S_OK);
  return thread;
}

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam,
                        LPARAM lParam) {
  auto lock = LockState();
  HRESULT hr = TakeFault("PostThreadMessageW");
  auto& queues = GetState().queues;
  // Looked up with find because indexing would create the queue and so make any thread id look
  // valid.
  if (SUCCEEDED(hr) &&
      queues.find(static_cast<int>(idThread)) == queues.end()) {
    hr = HRESULT_FROM_WIN32(ERROR_INVALID_THREAD_ID);  // no queue to post to
  }
  if (SUCCEEDED(hr)) {
    MSG message = {};
    // The window stays null, which makes this a thread message: a peek with filter -1 sees it, one
    // for a particular window does not.
    message.message = Msg;
    message.wParam = wParam;
    message.lParam = lParam;
    queues[static_cast<int>(idThread)].posted.push_back(
        {message, GetState().generation});
  }
  Record("user", "PostThreadMessageW",
         {Hex(idThread), Hex(Msg), Hex(wParam),
          Hex(static_cast<uint64_t>(lParam))},
         hr);
  return SUCCEEDED(hr);
}

BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                  UINT wRemoveMsg) {
  auto lock = LockState();
  int thread = sim::CurrentThread();
  HRESULT hr = TakeFault("PeekMessageW");
  bool taken = false;
  if (SUCCEEDED(hr)) {
    taken = sim::detail::TakeMessage(thread, hWnd, wMsgFilterMin, wMsgFilterMax,
                                     (wRemoveMsg & PM_REMOVE) != 0, lpMsg);
    if (taken) {
      // The message has already left the queue if it was to be removed. Hooks get the caller's own
      // structure, so what they change in it is what the caller sees, and their first argument
      // after the code tells them whether it was removed.
      sim::detail::RunMessageHooks(lock, thread, wRemoveMsg & PM_REMOVE, lpMsg);
    }
    // S_FALSE still counts as success, so the return value comes from the taken flag and not from
    // this result.
    hr = taken ? S_OK : S_FALSE;
  }
  // Written after the hooks have run, so calls that they journal come before the peek that set
  // them off.
  Record("user", "PeekMessageW",
         {sim::detail::ThreadMessagesOnly(hWnd), Hex(wMsgFilterMin),
          Hex(wMsgFilterMax),
          (wRemoveMsg & PM_REMOVE) ? "PM_REMOVE" : "PM_NOREMOVE"},
         hr);
  return taken;
}

HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod,
                        DWORD dwThreadId) {
  auto lock = LockState();
  int thread = sim::CurrentThread();
  HRESULT hr = TakeFault("SetWindowsHookExW");
  HHOOK handle = nullptr;
  if (SUCCEEDED(hr)) {
    // Only what the backend needs: a message hook of the calling thread.
    if (idHook != WH_GETMESSAGE || lpfn == nullptr || hmod != nullptr ||
        dwThreadId != static_cast<DWORD>(thread)) {
      hr = E_INVALIDARG;
    } else {
      sim::detail::State& state = GetState();
      handle = reinterpret_cast<HHOOK>(state.nextHook);
      state.nextHook += 4;
      auto& hooks = QueueOf(thread).hooks;
      // Put at the front so that the newest hook runs first. With A set and then B, the list is B,
      // A: B gets the message, and A sees it only if B calls CallNextHookEx.
      hooks.insert(hooks.begin(), {handle, lpfn, state.generation});
    }
  }
  sim::detail::RecordFormatted(
      "user", "SetWindowsHookExW",
      [&] {
        return std::vector<std::string>{
            idHook == WH_GETMESSAGE ? "WH_GETMESSAGE" : std::to_string(idHook),
            Hex(dwThreadId)};
      },
      hr);
  return handle;
}

// Searches the queues of all threads, so the caller need not be the thread that set the hook. A
// message already being handed round keeps its copy of the procedures and can still reach the
// removed one.
BOOL UnhookWindowsHookEx(HHOOK hhk) {
  auto lock = LockState();
  HRESULT hr = TakeFault("UnhookWindowsHookEx");
  if (SUCCEEDED(hr)) {
    hr = HRESULT_FROM_WIN32(ERROR_INVALID_HOOK_HANDLE);
    for (auto& entry : GetState().queues) {
      auto& hooks = entry.second.hooks;
      auto found = std::find_if(hooks.begin(), hooks.end(),
                                [&](const auto& h) { return h.handle == hhk; });
      if (found != hooks.end()) {
        hooks.erase(found);
        hr = S_OK;
        break;
      }
    }
    // Sits inside the success branch, so an injected fault fails the call without being reported
    // as misuse.
    if (FAILED(hr)) {
      sim::detail::AddViolation("UnhookWindowsHookEx of " +
                                Hex(reinterpret_cast<uintptr_t>(hhk)) +
                                ", which is not an installed hook");
    }
  }
  sim::detail::RecordFormatted(
      "user", "UnhookWindowsHookEx",
      [&] {
        return std::vector<std::string>{Hex(reinterpret_cast<uintptr_t>(hhk))};
      },
      hr);
  return SUCCEEDED(hr);
}

// The place in the chain comes from the calling thread's current run; the hook handle is only
// journalled. Outside a hook, or after the last one, the result is 0.
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  HOOKPROC next = nullptr;
  {
    auto lock = LockState();
    TakeFault("CallNextHookEx");  // counted, and its action run; no fault
    Record("user", "CallNextHookEx",
           {hhk ? Hex(reinterpret_cast<uintptr_t>(hhk)) : "null",
            std::to_string(nCode)},
           S_OK);
    sim::detail::HookChain* chain = sim::detail::t_chain;
    if (chain != nullptr && chain->next < chain->procedures.size()) {
      // Moved on before the call, because that procedure may call CallNextHookEx in turn. With
      // three hooks the index goes 1, 2, 3, and at 3 there is nothing left to run.
      next = chain->procedures[chain->next++];
    }
  }
  // The inner block has ended, so the lock is free while the procedure runs.
  return next != nullptr ? next(nCode, wParam, lParam) : 0;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse,
                  TIMERPROC lpTimerFunc) {
  auto lock = LockState();
  int thread = sim::CurrentThread();
  HRESULT hr = TakeFault("SetTimer");
  UINT_PTR id = 0;
  if (SUCCEEDED(hr)) {
    // Only thread timers whose WM_TIMER comes through the queue.
    if (hWnd != nullptr || lpTimerFunc != nullptr) {
      hr = E_INVALIDARG;
    } else {
      sim::detail::MessageQueue& queue = QueueOf(thread);
      // The requested id is only journalled, and the caller must keep the returned one for
      // KillTimer. The counter belongs to the queue, so timers of two threads may share a number.
      id = queue.nextTimerId++;
      queue.timers.push_back(
          {id, uElapse,
           sim::detail::Clock::now() + std::chrono::milliseconds(uElapse),
           GetState().generation});
    }
  }
  Record("user", "SetTimer",
         {hWnd ? Hex(reinterpret_cast<uintptr_t>(hWnd)) : "null", Hex(nIDEvent),
          std::to_string(uElapse), lpTimerFunc ? "procedure" : "null"},
         hr);
  return id;
}

// Looks only among the calling thread's timers. Ticks are made when a message is taken and never
// wait in the queue, so removing the timer also ends a tick that was due but not yet taken.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  auto lock = LockState();
  int thread = sim::CurrentThread();
  HRESULT hr = TakeFault("KillTimer");
  if (SUCCEEDED(hr)) {
    auto& timers = QueueOf(thread).timers;
    auto found = std::find_if(timers.begin(), timers.end(),
                              [&](const auto& t) { return t.id == uIDEvent; });
    if (hWnd != nullptr || found == timers.end()) {
      hr = E_INVALIDARG;
      sim::detail::AddViolation("KillTimer of " + Hex(uIDEvent) +
                                ", which is not a timer of thread " +
                                std::to_string(thread));
    } else {
      timers.erase(found);
    }
  }
  Record(
      "user", "KillTimer",
      {hWnd ? Hex(reinterpret_cast<uintptr_t>(hWnd)) : "null", Hex(uIDEvent)},
      hr);
  return SUCCEEDED(hr);
}

namespace {

// A question about a window that cannot fail: counted (with its action run)
// and journalled, S_OK for TRUE, S_FALSE for FALSE.
template <class Question>
BOOL AskAboutWindow(const char* operation, HWND hWnd, Question question) {
  auto lock = LockState();
  TakeFault(operation);
  // The question gets null for an unknown window and must allow for it; both callers answer FALSE
  // then.
  BOOL answer = question(sim::detail::FindWindow(hWnd)) ? TRUE : FALSE;
  Record("user", operation, {Hex(reinterpret_cast<uintptr_t>(hWnd))},
         answer ? S_OK : S_FALSE);
  return answer;
}

}  // namespace

BOOL IsWindowEnabled(HWND hWnd) {
  return AskAboutWindow(
      "IsWindowEnabled", hWnd,
      [](const sim::detail::Window* w) { return w != nullptr && w->enabled; });
}

BOOL IsWindowVisible(HWND hWnd) {
  return AskAboutWindow(
      "IsWindowVisible", hWnd,
      [](const sim::detail::Window* w) { return w != nullptr && w->visible; });
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  auto lock = LockState();
  TakeFault("EnableWindow");  // counted, and its action run; no fault
  // Checked apart, because SetWindowEnabled also returns false for an unknown window, which would
  // otherwise read as a window that had been disabled.
  bool live = sim::detail::IsLiveWindow(hWnd);
  // The window's state before: nonzero when it was disabled.
  BOOL wasDisabled =
      live && !sim::detail::SetWindowEnabled(hWnd, bEnable != FALSE);
  Record("user", "EnableWindow",
         {Hex(reinterpret_cast<uintptr_t>(hWnd)), sim::detail::Bool(bEnable)},
         live ? S_OK : HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
  return wasDisabled;
}

// An unknown window, a window without an owner and any other relation all give null, and the
// journal shows S_OK for each. The owner's handle may name a window that has since been removed.
HWND GetWindow(HWND hWnd, UINT uCmd) {
  auto lock = LockState();
  TakeFault("GetWindow");  // counted, and its action run; no fault
  const sim::detail::Window* found = sim::detail::FindWindow(hWnd);
  // Only the owner is modelled.
  HWND related = found != nullptr && uCmd == GW_OWNER ? found->owner : nullptr;
  Record("user", "GetWindow",
         {Hex(reinterpret_cast<uintptr_t>(hWnd)),
          uCmd == GW_OWNER ? "GW_OWNER" : std::to_string(uCmd)},
         S_OK);
  return related;
}

BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  auto lock = LockState();
  TakeFault("EnumThreadWindows");  // counted, and its action run; no fault
  // Written before the procedure runs, so anything the procedure journals follows this entry.
  Record("user", "EnumThreadWindows", {Hex(dwThreadId)}, S_OK);
  // Handles are gathered first because the procedure may make or remove windows, which would upset
  // a walk over the table itself. A window removed by an earlier call is therefore still handed to
  // the procedure.
  std::vector<HWND> windows;
  for (const auto& entry : GetState().windows) {
    if (entry.second.thread == static_cast<int>(dwThreadId)) {
      windows.push_back(reinterpret_cast<HWND>(entry.first));
    }
  }
  // The procedure runs without the lock, as a hook does.
  lock.unlock();
  for (HWND window : windows) {
    if (!lpfn(window, lParam)) break;
  }
  return TRUE;
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto lock = LockState();
  int thread = sim::CurrentThread();
  HRESULT hr = TakeFault("PostMessageW");
  const sim::detail::Window* found = sim::detail::FindWindow(hWnd);
  if (SUCCEEDED(hr) && found == nullptr) {
    hr = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  }
  if (SUCCEEDED(hr)) {
    const sim::detail::Window& target = *found;
    // The backend may post to a shown window of a dialog of its own thread
    // only: never to a window of anyone else's, nor to the Shell's hidden
    // ones.
    if (target.thread != thread ||
        target.kind == sim::detail::Window::Kind::Test || !target.visible) {
      // Only noted: the message is still posted and the call still succeeds.
      sim::detail::AddViolation(
          "message " + Hex(Msg) + " posted to " +
          Hex(reinterpret_cast<uintptr_t>(hWnd)) +
          ", which is not a shown window of a dialog of thread " +
          std::to_string(thread));
    }
    MSG message = {};
    message.hwnd = hWnd;
    message.message = Msg;
    message.wParam = wParam;
    message.lParam = lParam;
    // Goes to the queue of the thread that made the window, which need not be the caller's.
    QueueOf(target.thread).posted.push_back({message, GetState().generation});
  }
  Record("user", "PostMessageW",
         {Hex(reinterpret_cast<uintptr_t>(hWnd)), Hex(Msg), Hex(wParam),
          Hex(static_cast<uint64_t>(lParam))},
         hr);
  return SUCCEEDED(hr);
}
