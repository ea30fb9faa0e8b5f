// The simulated Shell's items and item arrays, and the parsing of a path into
// an item. Every call is journalled with its arguments and result, and any
// of them can be made to fail.

#include "sim_items.h"

#include "sim_state.h"

namespace sim {
namespace detail {

namespace {

// A journal entry's arguments, made only while the journal is kept.
using Args = std::vector<std::string>;

std::string SigdnName(SIGDN form) {
  switch (form) {
    case SIGDN_FILESYSPATH:
      return "SIGDN_FILESYSPATH";
    case SIGDN_DESKTOPABSOLUTEPARSING:
      return "SIGDN_DESKTOPABSOLUTEPARSING";
    case SIGDN_NORMALDISPLAY:
      return "SIGDN_NORMALDISPLAY";
  }
  return Hex(static_cast<uint32_t>(form));
}

// A copy of a UTF-8 text in a block of the task allocator, as the Shell hands
// out its texts.
LPWSTR TaskMemCopy(const std::string& text) {
  std::u16string wide = Utf8ToUtf16(text.data(), text.size());
  // Counted in 16-bit units with one more for the terminator: a path of 4 units takes (4 + 1) * 2
  // = 10 bytes.
  size_t bytes = (wide.size() + 1) * sizeof(char16_t);
  LPWSTR copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return nullptr;
  wide.copy(copy, wide.size());
  // basic_string::copy writes no terminator, so it is added here.
  copy[wide.size()] = 0;
  return copy;
}

// QueryInterface of an object that offers IUnknown and one interface.
template <class Interface, class Object>
HRESULT QueryOne(Object* object, REFIID riid, REFIID offered,
                 void** ppvObject) {
  auto lock = LockState();
  object->CheckUse("QueryInterface");
  // The scripted fault is taken before the interface is looked at, so a call made to fail adds no
  // reference.
  HRESULT hr = TakeFault("QueryInterface");
  if (SUCCEEDED(hr)) {
    // IUnknown and the offered interface give the same pointer, which keeps COM's rule that an
    // object has one identity.
    if (riid == IID_IUnknown || riid == offered) {
      object->AddRefObject();
      *ppvObject = static_cast<Interface*>(object);
    } else {
      hr = E_NOINTERFACE;
    }
  }
  // Recorded last, once hr is final, so the journal shows what the caller gets, E_NOINTERFACE
  // included.
  RecordFormatted(
      object->name(), "QueryInterface", [&] { return Args{GuidName(riid)}; },
      hr);
  return hr;
}

// Holds paths, not items. Each GetItemAt makes a fresh Item, so asking twice for one index gives
// two objects, each with its own reference for the caller to release, and neither depends on the
// array staying alive.
class ItemArray final : public IShellItemArray, public SimObject {
 public:
  explicit ItemArray(std::vector<std::string> paths)
      : SimObject("array"), paths_(std::move(paths)) {}

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
    return QueryOne<IShellItemArray>(this, riid, IID_IShellItemArray,
                                     ppvObject);
  }
  ULONG AddRef() override { return AddRefObject(); }
  ULONG Release() override { return ReleaseObject(); }

  HRESULT GetCount(DWORD* pdwNumItems) override {
    auto lock = LockState();
    CheckUse("GetCount");
    HRESULT hr = TakeFault("GetCount");
    if (SUCCEEDED(hr)) *pdwNumItems = static_cast<DWORD>(paths_.size());
    Record(name(), "GetCount", {}, hr);
    return hr;
  }

  HRESULT GetItemAt(DWORD dwIndex, IShellItem** ppsi) override {
    auto lock = LockState();
    CheckUse("GetItemAt");
    HRESULT hr = TakeFault("GetItemAt");
    if (SUCCEEDED(hr)) {
      // Indexes start at 0: with two paths, 0 and 1 give items and 2 gives E_INVALIDARG. An empty
      // array refuses every index.
      if (dwIndex >= paths_.size()) {
        hr = E_INVALIDARG;
      } else {
        *ppsi = new Item(paths_[dwIndex]);
      }
    }
    RecordFormatted(
        name(), "GetItemAt", [&] { return Args{std::to_string(dwIndex)}; }, hr);
    return hr;
  }

 private:
  std::vector<std::string> paths_;
};

}  // namespace

Item::Item(std::string path) : SimObject("item"), path_(std::move(path)) {}

HRESULT Item::QueryInterface(REFIID riid, void** ppvObject) {
  return QueryOne<IShellItem>(this, riid, IID_IShellItem, ppvObject);
}
ULONG Item::AddRef() { return AddRefObject(); }
ULONG Item::Release() { return ReleaseObject(); }

// The three known forms all give the whole stored path; the normal display form is not shortened
// to a file name. The text is a task allocator block that the caller frees with CoTaskMemFree.
HRESULT Item::GetDisplayName(SIGDN sigdnName, LPWSTR* ppszName) {
  auto lock = LockState();
  CheckUse("GetDisplayName");
  HRESULT hr = TakeFault("GetDisplayName");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
  // path with "::" further in still counts as a file system path.
  bool virtualItem = path_.rfind("::", 0) == 0;
  if (SUCCEEDED(hr)) {
    if (ppszName == nullptr) {
      hr = E_POINTER;
    } else if (sigdnName != SIGDN_FILESYSPATH &&
               sigdnName != SIGDN_DESKTOPABSOLUTEPARSING &&
               sigdnName != SIGDN_NORMALDISPLAY) {
      // An unknown form is refused before the virtual item test, and the journal then shows its
      // number in place of a name.
      hr = E_INVALIDARG;
    } else if (sigdnName == SIGDN_FILESYSPATH && virtualItem) {
      hr = E_INVALIDARG;  // an item outside the file system has no path
    } else {
      *ppszName = TaskMemCopy(path_);
      if (*ppszName == nullptr) hr = E_OUTOFMEMORY;
    }
  }
  RecordFormatted(
      name(), "GetDisplayName", [&] { return Args{SigdnName(sigdnName)}; }, hr);
  return hr;
}

// The new item's first reference belongs to the caller, who ends it with Release.
IShellItem* NewItem(std::string path) { return new Item(std::move(path)); }

// The array has its own list of paths, so it keeps its contents when the dialog that made it
// clears its results for another Show.
IShellItemArray* NewItemArray(std::vector<std::string> paths) {
  return new ItemArray(std::move(paths));
}

}  // namespace detail
}  // namespace sim

// The checks run in a fixed order and the first that applies sets the result: a path scripted to
// fail gives its scripted code even when the interface is unsupported or COM is not initialised on
// the thread.
HRESULT SHCreateItemFromParsingName(LPCWSTR pszPath, IBindCtx* pbc, REFIID riid,
                                    void** ppv) {
  using namespace sim::detail;
  auto lock = LockState();
  std::string path = ToUtf8(pszPath);
  HRESULT hr = TakeFault("SHCreateItemFromParsingName");
  if (SUCCEEDED(hr)) {
    // Looked up by the path's exact UTF-8 text. Only a scripted failure decides the call; a
    // scripted success goes on to the remaining checks.
    auto scripted = GetState().parsingResults.find(path);
    if (ppv == nullptr) {
      hr = E_POINTER;
    } else if (pszPath == nullptr || pbc != nullptr) {
      hr = E_INVALIDARG;
    } else if (scripted != GetState().parsingResults.end() &&
               FAILED(scripted->second)) {
      hr = scripted->second;
    } else if (riid != IID_IShellItem && riid != IID_IUnknown) {
      hr = E_NOINTERFACE;
    } else if (CurrentApartment().initCount == 0) {
      // Creating an item needs an apartment whose initialisation count is above zero, so a caller
      // that skipped COM's start is told so here.
      hr = CO_E_NOTINITIALIZED;
    } else {
      *ppv = NewItem(path);
    }
  }
  Record("shell", "SHCreateItemFromParsingName",
         {"\"" + path + "\"", pbc ? "bindctx" : "null", GuidName(riid)}, hr);
  return hr;
}
