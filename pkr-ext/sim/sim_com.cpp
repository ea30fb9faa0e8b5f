// COM as the backend meets it: apartments per thread with their codes,
// creation of the dialog classes, the task allocator, and the bookkeeping of
// object references.

#include <cstdlib>

#include "sim_state.h"

// The documented identities of the interfaces and classes used.
const IID IID_IUnknown = {0x00000000,
                          0x0000,
                          0x0000,
                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IOleWindow = {0x00000114,
                            0x0000,
                            0x0000,
                            {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IModalWindow = {0xb4db1657,
                              0x70d7,
                              0x485e,
                              {0x8e, 0x3e, 0x6f, 0xcb, 0x5a, 0x5c, 0x18, 0x02}};
const IID IID_IFileDialog = {0x42f85136,
                             0xdb7e,
                             0x439c,
                             {0x85, 0xf1, 0xe4, 0x07, 0x5d, 0x13, 0x5f, 0xc8}};
const IID IID_IFileDialog2 = {0x61744fc7,
                              0x85b5,
                              0x4791,
                              {0xa9, 0xb0, 0x27, 0x22, 0x76, 0x30, 0x9b, 0x13}};
const IID IID_IFileDialogCustomize = {
    0xe6fdd21a,
    0x163f,
    0x4975,
    {0x9c, 0x8c, 0xa6, 0x9f, 0x1b, 0xa3, 0x70, 0x34}};
const IID IID_IFileOpenDialog = {
    0xd57c7288,
    0xd4ad,
    0x4768,
    {0xbe, 0x02, 0x9d, 0x96, 0x95, 0x32, 0xd9, 0x60}};
const IID IID_IFileSaveDialog = {
    0x84bccd23,
    0x5fde,
    0x4cdb,
    {0xae, 0xa4, 0xaf, 0x64, 0xb8, 0x3d, 0x78, 0xab}};
const IID IID_IShellItem = {0x43826d1e,
                            0xe718,
                            0x42ee,
                            {0xbc, 0x55, 0xa1, 0xe2, 0x61, 0xc3, 0x7b, 0xfe}};
const IID IID_IShellItemArray = {
    0xb63ea76d,
    0x1f85,
    0x456f,
    {0xa1, 0x9c, 0x48, 0x15, 0x9e, 0xfa, 0x85, 0x8b}};
const CLSID CLSID_FileOpenDialog = {
    0xdc1c5a9c,
    0xe88a,
    0x4dde,
    {0xa5, 0xa1, 0x60, 0xf8, 0x2a, 0x20, 0xae, 0xf7}};
const CLSID CLSID_FileSaveDialog = {
    0xc0b4e2f3,
    0xba21,
    0x4773,
    {0x8d, 0xba, 0x33, 0x5e, 0xc9, 0x46, 0xeb, 0x8b}};

using sim::detail::CurrentApartment;
using sim::detail::GetState;
using sim::detail::Hex;
using sim::detail::LockState;
using sim::detail::Record;
using sim::detail::TakeFault;

// On one thread, a first start gives S_OK, a second with the same model S_FALSE, and one with the
// other model RPC_E_CHANGED_MODE, which leaves the count as it was.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  auto lock = LockState();
  sim::detail::Apartment& apartment = CurrentApartment();
  // The multithreaded model is the absence of the apartment flag, so a dwCoInit of 0 asks for it.
  bool multithreaded = (dwCoInit & COINIT_APARTMENTTHREADED) == 0;
  HRESULT hr = TakeFault("CoInitializeEx");
  // Comes after TakeFault, so a call with a bad argument still takes its turn in the fault count,
  // and E_INVALIDARG replaces a scripted result.
  if (pvReserved != nullptr) hr = E_INVALIDARG;
  if (SUCCEEDED(hr)) {
    // The model is fixed only by the start that takes the count from 0; once the count is back at
    // 0, the thread may choose the other one.
    if (apartment.initCount == 0) {
      apartment.multithreaded = multithreaded;
      hr = S_OK;
    } else if (apartment.multithreaded != multithreaded) {
      hr = RPC_E_CHANGED_MODE;
    } else {
      hr = S_FALSE;
    }
  }
  // S_FALSE passes SUCCEEDED too, so a repeated start also counts and needs its own
  // CoUninitialize.
  if (SUCCEEDED(hr)) {
    ++apartment.initCount;
    ++apartment.audit.starts;
  } else if (hr == RPC_E_CHANGED_MODE) {
    ++apartment.audit.changedMode;
  }
  sim::detail::RecordFormatted(
      "com", "CoInitializeEx",
      [&] { return std::vector<std::string>{Hex(dwCoInit)}; }, hr);
  return hr;
}

void CoUninitialize() {
  auto lock = LockState();
  sim::detail::Apartment& apartment = CurrentApartment();
  sim::detail::RecordFormatted(
      "com", "CoUninitialize", [] { return std::vector<std::string>{}; }, S_OK);
  // An unbalanced call is journalled and reported but not added to the ends, and the count never
  // drops below 0.
  if (apartment.initCount == 0) {
    sim::detail::AddViolation("CoUninitialize on thread " +
                              std::to_string(sim::CurrentThread()) +
                              " without a start of COM");
    return;
  }
  ++apartment.audit.ends;
  // Only the end that brings the count to 0 stops COM, so after two starts the first end reports
  // nothing even with objects alive.
  if (--apartment.initCount == 0 && apartment.liveObjects > 0) {
    sim::detail::AddViolation(std::to_string(apartment.liveObjects) +
                              " objects outlived COM on thread " +
                              std::to_string(sim::CurrentThread()));
  }
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter,
                         DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  auto lock = LockState();
  // The checks below run only if no fault was scripted; the first that fails decides the code, and
  // ppv is not written then.
  HRESULT hr = TakeFault("CoCreateInstance");
  bool save = rclsid == CLSID_FileSaveDialog;
  if (SUCCEEDED(hr)) {
    if (ppv == nullptr) {
      // The count is that of the calling thread: COM started on another thread does not help here.
      hr = E_POINTER;
    } else if (CurrentApartment().initCount == 0) {
      hr = CO_E_NOTINITIALIZED;
    } else if (pUnkOuter != nullptr) {
      hr = E_INVALIDARG;  // the dialogs cannot be aggregated
    } else if (rclsid != CLSID_FileOpenDialog && !save) {
      hr = REGDB_E_CLASSNOTREG;
    } else {
      hr = sim::detail::CreateDialogObject(save, riid, ppv);
    }
  }
  Record("com", "CoCreateInstance",
         {sim::detail::GuidName(rclsid), sim::detail::GuidName(riid),
          Hex(dwClsContext), pUnkOuter ? "outer" : "null"},
         hr);
  return hr;
}

LPVOID CoTaskMemAlloc(size_t cb) {
  auto lock = LockState();
  // malloc(0) may return null, so a request for 0 bytes gets 1 and null always means that memory
  // ran out.
  void* block = malloc(cb == 0 ? 1 : cb);
  if (block != nullptr) {
    // The generation marks when the block was obtained, so that an audit can leave out those from
    // before a Reset.
    GetState().coTaskMemBlocks[block] = GetState().generation;
  }
  return block;
}

void CoTaskMemFree(LPVOID pv) {
  if (pv == nullptr) return;
  auto lock = LockState();
  auto& blocks = GetState().coTaskMemBlocks;
  auto found = blocks.find(pv);
  // A second free, or a pointer from another heap, is caught here and never reaches free().
  if (found == blocks.end()) {
    sim::detail::AddViolation("CoTaskMemFree of " +
                              Hex(reinterpret_cast<uintptr_t>(pv)) +
                              ", which is not a live CoTaskMem block");
    return;
  }
  // Erased and freed under one lock, so an allocation on another thread that gets the same address
  // cannot lose its new entry.
  blocks.erase(found);
  free(pv);
  sim::detail::Changed();
}

namespace sim::detail {

SimObject::SimObject(const char* kind) : ownerThread_(CurrentThread()) {
  auto lock = LockState();
  State& state = GetState();
  // All kinds draw on one counter, so a dialog followed by an item gives dialog#1 and item#2.
  name_ = std::string(kind) + "#" + std::to_string(state.nextObjectNumber++);
  state.liveObjects[this] = state.generation;
  ++CurrentApartment().liveObjects;
}

SimObject::~SimObject() {
  auto lock = LockState();
  State& state = GetState();
  state.liveObjects.erase(this);
  // Uses the thread that created the object, not the current one: a last Release elsewhere would
  // otherwise upset the counts of both threads.
  --state.apartments[ownerThread_].liveObjects;
}

ULONG SimObject::AddRefObject() {
  auto lock = LockState();
  // Misuse is reported but not refused; the reference is still counted.
  CheckUse("AddRef");
  Record(name_, "AddRef", {}, S_OK);
  return ++references_;
}

// The lock must allow the same thread to take it again, since the destructor run by the delete
// below locks too.
ULONG SimObject::ReleaseObject() {
  auto lock = LockState();
  CheckUse("Release");
  // Journalled before the count drops, because name_ is gone once the object is deleted.
  Record(name_, "Release", {}, S_OK);
  // Kept in a local, as references_ cannot be read after the delete.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// Callers hold the lock. A use gives at most one violation: on the wrong thread, whether COM runs
// there is not checked.
void SimObject::CheckUse(const char* operation) const {
  int thread = CurrentThread();
  if (thread != ownerThread_) {
    AddViolation(name_ + " " + operation + " on thread " +
                 std::to_string(thread) + ", obtained on thread " +
                 std::to_string(ownerThread_));
  } else if (GetState().apartments[thread].initCount == 0) {
    AddViolation(name_ + " " + operation + " with COM not running on thread " +
                 std::to_string(thread));
  }
}

}  // namespace sim::detail
