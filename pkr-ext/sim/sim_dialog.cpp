// The simulated Shell's open and save dialogs: every interface they offer,
// and Show, which the scripted user answers. Every call is journalled with
// its arguments and result, and any of them can be made to fail.

#include <algorithm>
#include <chrono>
#include <optional>

#include "sim_controls.h"
#include "sim_items.h"
#include "sim_state.h"

namespace sim {
namespace detail {

namespace {

const HRESULT kUserCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// A journal entry's arguments, made only while the journal is kept.
using Args = std::vector<std::string>;
Args NoArgs() { return {}; }

// The folder that holds a chosen item: its path up to the last separator,
// a drive's root keeping its backslash.
std::string FolderOf(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return std::string();
  std::string folder = path.substr(0, separator);
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}

class Dialog;

// One interface of a dialog. The dialog is one object with one reference
// count; each facet answers for one of the interfaces it offers.
template <class Interface>
class DialogFacet : public Interface {
 public:
  explicit DialogFacet(Dialog* dialog) : dialog_(dialog) {}

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Show(HWND hwndOwner) override;
  HRESULT SetFileTypes(UINT cFileTypes,
                       const COMDLG_FILTERSPEC* rgFilterSpec) override;
  HRESULT SetFileTypeIndex(UINT iFileType) override;
  HRESULT GetFileTypeIndex(UINT* piFileType) override;
  HRESULT SetOptions(FILEOPENDIALOGOPTIONS fos) override;
  HRESULT GetOptions(FILEOPENDIALOGOPTIONS* pfos) override;
  HRESULT SetDefaultFolder(IShellItem* psi) override;
  HRESULT SetFileName(LPCWSTR pszName) override;
  HRESULT SetTitle(LPCWSTR pszTitle) override;
  HRESULT SetOkButtonLabel(LPCWSTR pszText) override;
  HRESULT GetResult(IShellItem** ppsi) override;
  HRESULT SetDefaultExtension(LPCWSTR pszDefaultExtension) override;
  HRESULT Close(HRESULT hr) override;
  HRESULT SetClientGuid(REFGUID guid) override;

 protected:
  Dialog* dialog_;
};

class OpenFacet final : public DialogFacet<IFileOpenDialog> {
 public:
  using DialogFacet::DialogFacet;
  HRESULT GetResults(IShellItemArray** ppenum) override;
};

class SaveFacet final : public DialogFacet<IFileSaveDialog> {
 public:
  using DialogFacet::DialogFacet;
};

class SecondFacet final : public DialogFacet<IFileDialog2> {
 public:
  using DialogFacet::DialogFacet;
  HRESULT SetCancelButtonLabel(LPCWSTR pszLabel) override;
};

class CustomizeFacet final : public IFileDialogCustomize {
 public:
  explicit CustomizeFacet(Dialog* dialog) : dialog_(dialog) {}

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT AddComboBox(DWORD dwIDCtl) override;
  HRESULT AddCheckButton(DWORD dwIDCtl, LPCWSTR pszLabel,
                         BOOL bChecked) override;
  HRESULT GetCheckButtonState(DWORD dwIDCtl, BOOL* pbChecked) override;
  HRESULT AddControlItem(DWORD dwIDCtl, DWORD dwIDItem,
                         LPCWSTR pszLabel) override;
  HRESULT GetSelectedControlItem(DWORD dwIDCtl, DWORD* pdwIDItem) override;
  HRESULT SetSelectedControlItem(DWORD dwIDCtl, DWORD dwIDItem) override;
  HRESULT StartVisualGroup(DWORD dwIDCtl, LPCWSTR pszLabel) override;
  HRESULT EndVisualGroup() override;

 private:
  Dialog* dialog_;
};

class WindowFacet final : public IOleWindow {
 public:
  explicit WindowFacet(Dialog* dialog) : dialog_(dialog) {}

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetWindow(HWND* phwnd) override;
  HRESULT ContextSensitiveHelp(BOOL fEnterMode) override;

 private:
  Dialog* dialog_;
};

class Dialog final : public SimObject {
 public:
  explicit Dialog(bool save)
      : SimObject("dialog"),
        open_(this),
        save_(this),
        second_(this),
        customize_(this),
        window_(this) {
    shown_.kind = save ? "save" : "open";
    shown_.options =
        save ? FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST |
                   FOS_NOCHANGEDIR
             : FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR;
  }
  ~Dialog() override {
    if (defaultFolder_ != nullptr) defaultFolder_->Release();
  }

  bool save() const { return shown_.kind == "save"; }
  IFileDialog* primary() {
    return save() ? static_cast<IFileDialog*>(&save_)
                  : static_cast<IFileDialog*>(&open_);
  }

  // The facet answering for an interface, or null when the dialog lacks it.
  void* Facet(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IModalWindow ||
        riid == IID_IFileDialog) {
      return primary();
    }
    if (riid == IID_IFileOpenDialog && !save()) {
      return static_cast<IFileOpenDialog*>(&open_);
    }
    if (riid == IID_IFileSaveDialog && save()) {
      return static_cast<IFileSaveDialog*>(&save_);
    }
    if (riid == IID_IFileDialog2 && !GetState().withholdDialog2) {
      return static_cast<IFileDialog2*>(&second_);
    }
    if (riid == IID_IFileDialogCustomize) {
      return static_cast<IFileDialogCustomize*>(&customize_);
    }
    if (riid == IID_IOleWindow) return static_cast<IOleWindow*>(&window_);
    return nullptr;
  }

  HRESULT QueryInterface(REFIID riid, void** ppvObject) {
    auto lock = LockState();
    CheckUse("QueryInterface");
    HRESULT hr = TakeFault("QueryInterface");
    if (SUCCEEDED(hr)) {
      void* facet = Facet(riid);
      if (facet == nullptr) {
        hr = E_NOINTERFACE;
      } else {
        AddRefObject();
        *ppvObject = facet;
      }
    }
    RecordFormatted(
        name(), "QueryInterface", [&] { return Args{GuidName(riid)}; }, hr);
    return hr;
  }

  // A setting: journalled, and applied unless a fault is scripted for it.
  // `format` makes the journal's arguments, only when it is kept.
  template <class Format, class Apply>
  HRESULT Set(const char* operation, Format format, Apply apply) {
    auto lock = LockState();
    CheckUse(operation);
    HRESULT hr = TakeFault(operation);
    if (SUCCEEDED(hr)) hr = apply();
    RecordFormatted(name(), operation, format, hr);
    return hr;
  }

  HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) {
    std::vector<std::string> args;
    std::vector<FileType> copied;
    for (UINT i = 0; i < count; ++i) {
      copied.push_back(
          FileType{ToUtf8(types[i].pszName), ToUtf8(types[i].pszSpec)});
      args.push_back(copied.back().name + "=" + copied.back().pattern);
    }
    return Set(
        "SetFileTypes", [&] { return args; },
        [&] {
          if (!shown_.fileTypes.empty()) return E_UNEXPECTED;  // only once
          shown_.fileTypes = copied;
          return S_OK;
        });
  }
  HRESULT SetFileTypeIndex(UINT index) {
    return Set(
        "SetFileTypeIndex", [&] { return Args{std::to_string(index)}; },
        [&] {
          shown_.fileTypeIndex = index;
          // As in Wine's Shell, an index beyond the file types is taken and
          // ignored.
          if (shown_.fileTypes.empty() || index <= shown_.fileTypes.size()) {
            typeIndex_ = index;
          }
          return S_OK;
        });
  }
  // The current file type, 1-based: the one set, or the one the user left;
  // the first while none was set, 0 for a dialog without file types.
  HRESULT GetFileTypeIndex(UINT* index) {
    return Set("GetFileTypeIndex", NoArgs, [&] {
      if (index == nullptr) return E_POINTER;
      *index = typeIndex_ != 0 ? typeIndex_ : shown_.fileTypes.empty() ? 0 : 1;
      return S_OK;
    });
  }
  HRESULT SetClientGuid(REFGUID guid) {
    std::string text = GuidText(guid);
    return Set(
        "SetClientGuid", [&] { return Args{text}; },
        [&] {
          shown_.clientGuid = text;
          return S_OK;
        });
  }

  // IFileDialogCustomize.
  HRESULT AddCheckButton(DWORD id, LPCWSTR label, BOOL checked) {
    return Set(
        "AddCheckButton",
        [&] {
          return Args{std::to_string(id), Quote(label),
                      checked ? "TRUE" : "FALSE"};
        },
        [&] { return controls_.AddCheckButton(id, label, checked); });
  }
  HRESULT AddComboBox(DWORD id) {
    return Set(
        "AddComboBox", [&] { return Args{std::to_string(id)}; },
        [&] { return controls_.AddComboBox(id); });
  }
  HRESULT StartVisualGroup(DWORD id, LPCWSTR label) {
    return Set(
        "StartVisualGroup",
        [&] {
          return Args{std::to_string(id), Quote(label)};
        },
        [&] { return controls_.StartVisualGroup(id, label); });
  }
  HRESULT EndVisualGroup() {
    return Set("EndVisualGroup", NoArgs,
               [&] { return controls_.EndVisualGroup(); });
  }
  HRESULT AddControlItem(DWORD id, DWORD item, LPCWSTR label) {
    return Set(
        "AddControlItem",
        [&] {
          return Args{std::to_string(id), std::to_string(item), Quote(label)};
        },
        [&] { return controls_.AddControlItem(id, item, label); });
  }
  HRESULT SetSelectedControlItem(DWORD id, DWORD item) {
    return Set(
        "SetSelectedControlItem",
        [&] {
          return Args{std::to_string(id), std::to_string(item)};
        },
        [&] { return controls_.SetSelectedControlItem(id, item); });
  }
  HRESULT GetCheckButtonState(DWORD id, BOOL* checked) {
    return Set(
        "GetCheckButtonState", [&] { return Args{std::to_string(id)}; },
        [&] { return controls_.GetCheckButtonState(id, checked); });
  }
  HRESULT GetSelectedControlItem(DWORD id, DWORD* item) {
    return Set(
        "GetSelectedControlItem", [&] { return Args{std::to_string(id)}; },
        [&] { return controls_.GetSelectedControlItem(id, item); });
  }
  HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) {
    return Set(
        "SetOptions", [&] { return Args{Hex(options)}; },
        [&] {
          shown_.options = options;
          return S_OK;
        });
  }
  HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) {
    return Set("GetOptions", NoArgs, [&] {
      *options = shown_.options;
      return S_OK;
    });
  }
  HRESULT SetDefaultFolder(IShellItem* folder) {
    Item* item = dynamic_cast<Item*>(folder);
    std::string path = item != nullptr ? item->path() : "not-an-item";
    return Set(
        "SetDefaultFolder", [&] { return Args{path}; },
        [&] {
          if (item == nullptr) return E_INVALIDARG;
          // The dialog keeps its own reference for as long as it lives.
          item->AddRefObject();
          if (defaultFolder_ != nullptr) defaultFolder_->Release();
          defaultFolder_ = item;
          shown_.defaultFolder = path;
          return S_OK;
        });
  }
  HRESULT SetText(const char* operation, LPCWSTR text, std::string* field,
                  bool* present = nullptr) {
    return Set(
        operation, [&] { return Args{Quote(text)}; },
        [&] {
          if (text == nullptr) return E_INVALIDARG;
          *field = ToUtf8(text);
          if (present != nullptr) *present = true;
          return S_OK;
        });
  }
  HRESULT SetFileName(LPCWSTR text) {
    return SetText("SetFileName", text, &shown_.fileName, &shown_.hasFileName);
  }
  HRESULT SetTitle(LPCWSTR text) {
    return SetText("SetTitle", text, &shown_.title);
  }
  HRESULT SetOkButtonLabel(LPCWSTR text) {
    return SetText("SetOkButtonLabel", text, &shown_.okLabel);
  }
  HRESULT SetCancelButtonLabel(LPCWSTR text) {
    return SetText("SetCancelButtonLabel", text, &shown_.cancelLabel);
  }
  HRESULT SetDefaultExtension(LPCWSTR text) {
    return SetText("SetDefaultExtension", text, &shown_.defaultExtension,
                   &shown_.hasDefaultExtension);
  }

  HRESULT Show(HWND owner) {
    auto lock = LockState();
    CheckUse("Show");
    State& state = GetState();
    auto ownerText = [&] {
      return Args{owner ? Hex(reinterpret_cast<uintptr_t>(owner))
                        : std::string("none")};
    };
    HRESULT hr = TakeFault("Show");
    if (FAILED(hr)) {
      RecordFormatted(name(), "Show", ownerText, hr);
      return hr;
    }
    results_.clear();
    hasResults_ = false;
    if (owner != nullptr && !IsLiveWindow(owner)) {
      // Wine's Shell shows nothing for an owner that is no window and
      // succeeds at once, with no result.
      RecordFormatted(name(), "Show", ownerText, S_OK);
      return S_OK;
    }
    shown_.owner = reinterpret_cast<uintptr_t>(owner);
    shown_.startFolder = StartFolder();
    controls_.Freeze();
    if (state.recording) {
      shown_.controls = controls_.controls();
      state.shown.push_back(shown_);
    }
    Answer answer = TakeAnswer(shown_.title);
    std::optional<HRESULT> closed = RunModalLoop(lock, owner, answer);
    if (closed) {
      hr = *closed;
    } else {
      hr = TakeAnswerResult(answer);
    }
    RecordFormatted(name(), "Show", ownerText, hr);
    return hr;
  }

  // IOleWindow: the dialog's window while it is shown, once it has one.
  HRESULT GetWindow(HWND* window) {
    return Set("GetWindow", NoArgs, [&] {
      if (window == nullptr) return E_POINTER;
      *window = nullptr;
      if (loop_ != nullptr && ++loop_->windowAnswers > loop_->noWindowFor) {
        *window = loop_->window;
      }
      return S_OK;
    });
  }

  // Ends the shown dialog with `result`, unless the user has let it go
  // already; outside Show, and while its prompt is up, it does nothing, as
  // in Wine's Shell.
  HRESULT Close(HRESULT result) {
    return Set(
        "Close", [&] { return Args{DescribeResult(result)}; },
        [&] {
          if (loop_ != nullptr && !loop_->closedWith &&
              loop_->prompt == nullptr &&
              !(loop_->held != nullptr && loop_->held->released)) {
            loop_->closedWith = result;
          }
          return S_OK;
        });
  }

  HRESULT GetResult(IShellItem** item) {
    return Set("GetResult", NoArgs, [&] {
      if (results_.empty()) return E_UNEXPECTED;
      *item = NewItem(results_.front());
      return S_OK;
    });
  }
  HRESULT GetResults(IShellItemArray** items) {
    return Set("GetResults", NoArgs, [&] {
      // An accepted choice of nothing gives an empty array.
      if (!hasResults_) return E_UNEXPECTED;
      *items = NewItemArray(results_);
      return S_OK;
    });
  }

 private:
  // Where the dialog opens: the folder chosen last under its client GUID,
  // else its default folder.
  std::string StartFolder() const {
    if (!shown_.clientGuid.empty()) {
      const auto& remembered = GetState().folderByClientGuid;
      auto found = remembered.find(shown_.clientGuid);
      if (found != remembered.end()) return found->second;
    }
    return shown_.defaultFolder;
  }

  // What the user leaves besides the items on accepting: the file type, the
  // controls' states, and the folder remembered under the client GUID.
  void TakeUsersChanges(const Answer& answer) {
    if (answer.fileTypeIndex != 0) {
      if (answer.fileTypeIndex > shown_.fileTypes.size()) {
        AddViolation(name() + ": the user chose file type " +
                     std::to_string(answer.fileTypeIndex) +
                     ", which the dialog lacks");
      } else {
        typeIndex_ = answer.fileTypeIndex;
      }
    }
    std::string problem;
    if (!controls_.Apply(answer.controls, &problem)) {
      AddViolation(name() + ": " + problem);
    }
    if (!shown_.clientGuid.empty() && !answer.paths.empty() &&
        answer.paths.front().rfind("::", 0) != 0) {
      GetState().folderByClientGuid[shown_.clientGuid] =
          FolderOf(answer.paths.front());
    }
  }

  // The answer scripted for this title, else the first one for any title;
  // none: the user cancels at once.
  static Answer TakeAnswer(const std::string& title) {
    std::vector<Answer>& answers = GetState().answers;
    auto pick = answers.end();
    for (auto it = answers.begin(); it != answers.end(); ++it) {
      if (!it->title.empty() && it->title == title) {
        pick = it;
        break;
      }
    }
    if (pick == answers.end()) {
      for (auto it = answers.begin(); it != answers.end(); ++it) {
        if (it->title.empty()) {
          pick = it;
          break;
        }
      }
    }
    if (pick == answers.end()) return Cancel();
    Answer answer = *pick;
    answers.erase(pick);
    return answer;
  }

  // One Show's modal loop, as the dialog's other calls see it.
  struct Loop {
    HWND window = nullptr;
    HWND prompt = nullptr;  // while the dialog's prompt is up
    Answer::Prompt promptKind = Answer::Prompt::None;
    int noWindowFor = 0;
    int windowAnswers = 0;
    HeldDialog* held = nullptr;
    std::optional<HRESULT> closedWith;
  };

  // Shows the dialog's window (with a hidden helper window of its own, and
  // its prompt when the answer has one), with the owner disabled, and takes
  // the thread's messages through its hooks until the dialog ends. Gives
  // Close's result, or nothing when the user's answer ends it.
  std::optional<HRESULT> RunModalLoop(Lock& lock, HWND owner,
                                      const Answer& answer) {
    State& state = GetState();
    int thread = CurrentThread();
    bool ownerWasEnabled = owner != nullptr && SetWindowEnabled(owner, false);
    Loop loop;
    loop.window = MakeWindow(Window::Kind::Dialog, owner, true);
    HWND helper = MakeWindow(Window::Kind::Helper, loop.window, false);
    if (answer.prompt != Answer::Prompt::None) {
      loop.prompt = MakeWindow(Window::Kind::Prompt, loop.window, true);
      loop.promptKind = answer.prompt;
      SetWindowEnabled(loop.window, false);
    }
    loop.noWindowFor = answer.noWindowFor;
    HeldDialog held{shown_.title};
    loop_ = &loop;
    if (answer.hold) {
      loop.held = &held;
      state.held.push_back(&held);
      ++state.showing;
      Changed();
    }
    for (;;) {
      MSG message;
      if (TakeMessage(thread, nullptr, 0, 0, true, &message)) {
        RunMessageHooks(lock, thread, PM_REMOVE, &message);
        Dispatch(message);
        continue;
      }
      if (loop.closedWith || !answer.hold || held.released) break;
      Clock::time_point due;
      if (NextTimerDue(thread, &due)) {
        StateChanged().wait_until(lock, due);
      } else {
        StateChanged().wait(lock);
      }
    }
    if (answer.hold) {
      --state.showing;
      state.held.erase(std::remove(state.held.begin(), state.held.end(), &held),
                       state.held.end());
      Changed();
    }
    loop_ = nullptr;
    if (loop.prompt != nullptr) RemoveWindow(loop.prompt);
    RemoveWindow(helper);
    RemoveWindow(loop.window);
    if (ownerWasEnabled && IsLiveWindow(owner)) SetWindowEnabled(owner, true);
    return loop.closedWith;
  }

  // Whether a message the prompt's window takes ends it.
  static bool EndsPrompt(Answer::Prompt kind, const MSG& message) {
    switch (kind) {
      case Answer::Prompt::YesNoBox:
        return message.message == WM_COMMAND && LOWORD(message.wParam) == IDNO;
      case Answer::Prompt::YesNoTaskDialog:
        return message.message == TDM_CLICK_BUTTON && message.wParam == IDNO;
      case Answer::Prompt::Notice:
        return message.message == WM_CLOSE;
      case Answer::Prompt::None:
        break;
    }
    return false;
  }

  // What the dialog's windows do with a message the loop took: the prompt
  // goes on the message of its kind, and the dialog takes input again. A
  // message still queued for a window that has gone does nothing.
  void Dispatch(const MSG& message) {
    if (loop_->prompt != nullptr && message.hwnd == loop_->prompt &&
        EndsPrompt(loop_->promptKind, message)) {
      RemoveWindow(loop_->prompt);
      loop_->prompt = nullptr;
      SetWindowEnabled(loop_->window, true);
    }
  }

  // What Show returns for the user's answer, with the dialog's results.
  HRESULT TakeAnswerResult(const Answer& answer) {
    switch (answer.kind) {
      case Answer::Kind::Choose:
        results_ = answer.paths;
        hasResults_ = true;
        TakeUsersChanges(answer);
        if (results_.size() > 1 &&
            (shown_.options & FOS_ALLOWMULTISELECT) == 0) {
          AddViolation(name() +
                       ": the user chose several items in a dialog "
                       "that allows one");
        }
        return S_OK;
      case Answer::Kind::Cancel:
        return kUserCancelled;
      case Answer::Kind::Fail:
        return answer.showResult;
    }
    return E_UNEXPECTED;
  }

  OpenFacet open_;
  SaveFacet save_;
  SecondFacet second_;
  CustomizeFacet customize_;
  WindowFacet window_;
  Loop* loop_ = nullptr;  // while Show runs
  ShownDialog shown_;
  UINT typeIndex_ = 0;  // 0: never set
  CustomControls controls_;
  Item* defaultFolder_ = nullptr;
  std::vector<std::string> results_;
  bool hasResults_ = false;  // the user accepted the dialog
};

template <class I>
HRESULT DialogFacet<I>::QueryInterface(REFIID riid, void** ppvObject) {
  return dialog_->QueryInterface(riid, ppvObject);
}
template <class I>
ULONG DialogFacet<I>::AddRef() {
  return dialog_->AddRefObject();
}
template <class I>
ULONG DialogFacet<I>::Release() {
  return dialog_->ReleaseObject();
}
template <class I>
HRESULT DialogFacet<I>::Show(HWND hwndOwner) {
  return dialog_->Show(hwndOwner);
}
template <class I>
HRESULT DialogFacet<I>::SetFileTypes(UINT cFileTypes,
                                     const COMDLG_FILTERSPEC* rgFilterSpec) {
  return dialog_->SetFileTypes(cFileTypes, rgFilterSpec);
}
template <class I>
HRESULT DialogFacet<I>::SetFileTypeIndex(UINT iFileType) {
  return dialog_->SetFileTypeIndex(iFileType);
}
template <class I>
HRESULT DialogFacet<I>::SetOptions(FILEOPENDIALOGOPTIONS fos) {
  return dialog_->SetOptions(fos);
}
template <class I>
HRESULT DialogFacet<I>::GetOptions(FILEOPENDIALOGOPTIONS* pfos) {
  return dialog_->GetOptions(pfos);
}
template <class I>
HRESULT DialogFacet<I>::SetDefaultFolder(IShellItem* psi) {
  return dialog_->SetDefaultFolder(psi);
}
template <class I>
HRESULT DialogFacet<I>::SetFileName(LPCWSTR pszName) {
  return dialog_->SetFileName(pszName);
}
template <class I>
HRESULT DialogFacet<I>::SetTitle(LPCWSTR pszTitle) {
  return dialog_->SetTitle(pszTitle);
}
template <class I>
HRESULT DialogFacet<I>::SetOkButtonLabel(LPCWSTR pszText) {
  return dialog_->SetOkButtonLabel(pszText);
}
template <class I>
HRESULT DialogFacet<I>::GetResult(IShellItem** ppsi) {
  return dialog_->GetResult(ppsi);
}
template <class I>
HRESULT DialogFacet<I>::SetDefaultExtension(LPCWSTR pszDefaultExtension) {
  return dialog_->SetDefaultExtension(pszDefaultExtension);
}
template <class I>
HRESULT DialogFacet<I>::Close(HRESULT hr) {
  return dialog_->Close(hr);
}
template <class I>
HRESULT DialogFacet<I>::GetFileTypeIndex(UINT* piFileType) {
  return dialog_->GetFileTypeIndex(piFileType);
}
template <class I>
HRESULT DialogFacet<I>::SetClientGuid(REFGUID guid) {
  return dialog_->SetClientGuid(guid);
}
HRESULT CustomizeFacet::QueryInterface(REFIID riid, void** ppvObject) {
  return dialog_->QueryInterface(riid, ppvObject);
}
ULONG CustomizeFacet::AddRef() { return dialog_->AddRefObject(); }
ULONG CustomizeFacet::Release() { return dialog_->ReleaseObject(); }
HRESULT CustomizeFacet::AddComboBox(DWORD dwIDCtl) {
  return dialog_->AddComboBox(dwIDCtl);
}
HRESULT CustomizeFacet::AddCheckButton(DWORD dwIDCtl, LPCWSTR pszLabel,
                                       BOOL bChecked) {
  return dialog_->AddCheckButton(dwIDCtl, pszLabel, bChecked);
}
HRESULT CustomizeFacet::GetCheckButtonState(DWORD dwIDCtl, BOOL* pbChecked) {
  return dialog_->GetCheckButtonState(dwIDCtl, pbChecked);
}
HRESULT CustomizeFacet::AddControlItem(DWORD dwIDCtl, DWORD dwIDItem,
                                       LPCWSTR pszLabel) {
  return dialog_->AddControlItem(dwIDCtl, dwIDItem, pszLabel);
}
HRESULT CustomizeFacet::GetSelectedControlItem(DWORD dwIDCtl,
                                               DWORD* pdwIDItem) {
  return dialog_->GetSelectedControlItem(dwIDCtl, pdwIDItem);
}
HRESULT CustomizeFacet::SetSelectedControlItem(DWORD dwIDCtl, DWORD dwIDItem) {
  return dialog_->SetSelectedControlItem(dwIDCtl, dwIDItem);
}
HRESULT CustomizeFacet::StartVisualGroup(DWORD dwIDCtl, LPCWSTR pszLabel) {
  return dialog_->StartVisualGroup(dwIDCtl, pszLabel);
}
HRESULT CustomizeFacet::EndVisualGroup() { return dialog_->EndVisualGroup(); }
HRESULT WindowFacet::QueryInterface(REFIID riid, void** ppvObject) {
  return dialog_->QueryInterface(riid, ppvObject);
}
ULONG WindowFacet::AddRef() { return dialog_->AddRefObject(); }
ULONG WindowFacet::Release() { return dialog_->ReleaseObject(); }
HRESULT WindowFacet::GetWindow(HWND* phwnd) {
  return dialog_->GetWindow(phwnd);
}
HRESULT WindowFacet::ContextSensitiveHelp(BOOL fEnterMode) {
  return dialog_->Set(
      "ContextSensitiveHelp",
      [&] { return Args{fEnterMode ? "TRUE" : "FALSE"}; }, [] { return S_OK; });
}
HRESULT OpenFacet::GetResults(IShellItemArray** ppenum) {
  return dialog_->GetResults(ppenum);
}
HRESULT SecondFacet::SetCancelButtonLabel(LPCWSTR pszLabel) {
  return dialog_->SetCancelButtonLabel(pszLabel);
}

}  // namespace

HRESULT CreateDialogObject(bool save, REFIID riid, void** ppv) {
  // The new object's own reference goes to the caller through the interface
  // it asked for.
  Dialog* dialog = new Dialog(save);
  void* facet = dialog->Facet(riid);
  if (facet == nullptr) {
    delete dialog;
    return E_NOINTERFACE;
  }
  *ppv = facet;
  return S_OK;
}

}  // namespace detail
}  // namespace sim
