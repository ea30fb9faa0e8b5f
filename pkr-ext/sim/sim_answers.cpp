// The scripted user of the simulated Shell: the answers a test gives the
// dialogs to come, and what it can learn of the dialogs being shown.

#include <chrono>

#include "sim_control.h"
#include "sim_state.h"

namespace sim {

Answer Choose(std::vector<std::string> paths) {
  Answer answer;
  answer.kind = Answer::Kind::Choose;
  answer.paths = std::move(paths);
  return answer;
}

Answer Cancel() { return Answer{}; }

Answer FailShow(HRESULT showResult) {
  Answer answer;
  answer.kind = Answer::Kind::Fail;
  answer.showResult = showResult;
  return answer;
}

// Takes the answer by value and returns the changed copy, as the helpers below do, so calls nest:
// Held(ForTitle("Pick", Cancel())) is a held cancel for that title.
Answer Held(Answer answer) {
  answer.hold = true;
  return answer;
}

Answer NoWindowFor(int getWindowCalls, Answer answer) {
  answer.noWindowFor = getWindowCalls;
  return answer;
}

Answer WithPrompt(Answer answer, Answer::Prompt prompt) {
  answer.prompt = prompt;
  return answer;
}

Answer ForTitle(std::string title, Answer answer) {
  answer.title = std::move(title);
  return answer;
}

Answer WithFileType(UINT fileTypeIndex, Answer answer) {
  answer.fileTypeIndex = fileTypeIndex;
  return answer;
}

Answer WithCheck(DWORD controlId, bool checked, Answer answer) {
  Answer::ControlState state;
  state.isCheck = true;
  state.checked = checked;
  // Replaces the whole entry for this id, so when two nested helpers name the same control the
  // outer call wins.
  answer.controls[controlId] = state;
  return answer;
}

Answer WithSelection(DWORD controlId, DWORD itemId, Answer answer) {
  Answer::ControlState state;
  state.isCheck = false;
  state.item = itemId;
  answer.controls[controlId] = state;
  return answer;
}

void ScriptAnswer(Answer answer) {
  auto lock = detail::LockState();
  detail::GetState().answers.push_back(std::move(answer));
}

void Release(const std::string& title) {
  auto lock = detail::LockState();
  // Marks only dialogs already in the held list; nothing is remembered for one that is held later.
  for (detail::HeldDialog* held : detail::GetState().held) {
    if (title.empty() || held->title == title) held->released = true;
  }
  detail::Changed();
}

int ShowingCount() {
  auto lock = detail::LockState();
  return detail::GetState().showing;
}

bool WaitUntilShowing(int count, int timeoutMs) {
  // The condition takes no lock of its own, since WaitUntil calls it with the lock held.
  return WaitUntil([&] { return detail::GetState().showing >= count; },
                   timeoutMs);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto lock = detail::LockState();
  // Gives up the lock while asleep, so other threads can change the state, and tests the condition
  // a last time on timeout. A condition that already holds returns true without waiting.
  return detail::StateChanged().wait_for(
      lock, std::chrono::milliseconds(timeoutMs), condition);
}

std::vector<ShownDialog> ShownDialogs() {
  auto lock = detail::LockState();
  return detail::GetState().shown;
}

}  // namespace sim
