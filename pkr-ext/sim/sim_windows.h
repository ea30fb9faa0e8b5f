// The stand-in for the Windows platform under the backend on Linux: the
// subset of Windows types, codes, interfaces and functions that the backend
// uses, with their Windows names, values and ownership rules. Behind them is
// a simulated Shell (see sim_control.h for what tests can do with it).
//
// UTF-16 text is char16_t here; the backend never relies on its being
// wchar_t.
#ifndef SIM_WINDOWS_H_
#define SIM_WINDOWS_H_

#include <stddef.h>
#include <stdint.h>

// --- Basic types -----------------------------------------------------------

typedef int32_t HRESULT;
// Windows keeps LONG and DWORD at 32 bits even in 64-bit programs, while Linux's long is 64 there,
// hence the fixed-width types.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int BOOL;
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
// Each handle points to its own incomplete struct, so passing an HHOOK where an HWND is expected
// does not compile.
typedef struct HWND__* HWND;
typedef struct HHOOK__* HHOOK;
typedef struct HINSTANCE__* HINSTANCE;
// Message parameters are as wide as a pointer, so an address can travel in one and be cast back.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;

constexpr BOOL FALSE = 0;
// BOOL is a plain int and a function may report success with another nonzero value, so test
// results against FALSE or zero, not for equality with TRUE.
constexpr BOOL TRUE = 1;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
// Aliases of one type: the compiler does not notice a class id passed where an interface id
// belongs.
typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const GUID& REFGUID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
    return false;
  }
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// --- Result codes ----------------------------------------------------------

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// Looks at the sign alone: E_FAIL, 0x80004005, is negative as an int32_t and fails, while S_FALSE,
// 1, counts as success.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// Win32 error codes are small positive numbers, which SUCCEEDED would accept; they have to pass
// through HRESULT_FROM_WIN32 before they serve as an HRESULT.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_INVALID_DRIVE = 15;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

// Puts the low 16 bits of a Win32 code under the failure bit and facility 7: ERROR_CANCELLED, 1223
// or 0x4C7, becomes 0x800704C7. Zero stays S_OK, and a value whose top bit is already set is
// negative after the cast and comes back unchanged, so a second conversion does no harm.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  return static_cast<HRESULT>(code) <= 0
             ? static_cast<HRESULT>(code)
             : static_cast<HRESULT>((code & 0x0000FFFFu) | (7u << 16) |
                                    0x80000000u);
}

// --- COM -------------------------------------------------------------------

constexpr DWORD COINIT_MULTITHREADED = 0x0;
// The threading model is told by this bit: COINIT_MULTITHREADED is zero, so testing for it with &
// finds nothing.
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER |
                             CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Lifetime is by reference count: a pointer received through an out parameter carries a reference
// that the receiver gives back with Release, and AddRef is for keeping a further copy.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Protected and not virtual, here and in the interfaces below: delete through an interface
  // pointer does not compile, which leaves Release as the way to let go of an object.
  ~IUnknown() = default;
};

// Never implemented: the backend passes no bind context.
struct IBindCtx;

// By COM's rules each successful call, S_FALSE included, needs its own CoUninitialize on the same
// thread. RPC_E_CHANGED_MODE means the thread already has the other threading model; that call
// must not be balanced.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();
// ppv is untyped, so riid has to name the very interface that the receiving pointer is declared
// as; the compiler cannot check the pair.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter,
                         DWORD dwClsContext, REFIID riid, LPVOID* ppv);
LPVOID CoTaskMemAlloc(size_t cb);
void CoTaskMemFree(LPVOID pv);

// --- The Shell's items and item dialogs -------------------------------------

typedef enum SIGDN {
  SIGDN_NORMALDISPLAY = 0,
  // The value does not fit a signed int, so the cast turns it into the negative number with the
  // same bits; the next one likewise.
  SIGDN_DESKTOPABSOLUTEPARSING = static_cast<int>(0x80028000u),
  SIGDN_FILESYSPATH = static_cast<int>(0x80058000u),
} SIGDN;

// A set of bits. SetOptions replaces the whole set, so to keep a dialog's defaults, read them with
// GetOptions and OR the new bits in.
typedef DWORD FILEOPENDIALOGOPTIONS;
constexpr FILEOPENDIALOGOPTIONS FOS_OVERWRITEPROMPT = 0x2;
constexpr FILEOPENDIALOGOPTIONS FOS_NOCHANGEDIR = 0x8;
constexpr FILEOPENDIALOGOPTIONS FOS_PICKFOLDERS = 0x20;
constexpr FILEOPENDIALOGOPTIONS FOS_FORCEFILESYSTEM = 0x40;
constexpr FILEOPENDIALOGOPTIONS FOS_ALLOWMULTISELECT = 0x200;
constexpr FILEOPENDIALOGOPTIONS FOS_PATHMUSTEXIST = 0x800;
constexpr FILEOPENDIALOGOPTIONS FOS_FILEMUSTEXIST = 0x1000;
constexpr FILEOPENDIALOGOPTIONS FOS_NOREADONLYRETURN = 0x8000;
constexpr FILEOPENDIALOGOPTIONS FOS_DONTADDTORECENT = 0x2000000;
constexpr FILEOPENDIALOGOPTIONS FOS_FORCESHOWHIDDEN = 0x10000000;

typedef struct COMDLG_FILTERSPEC {
  LPCWSTR pszName;
  LPCWSTR pszSpec;
} COMDLG_FILTERSPEC;

struct IShellItem : public IUnknown {
  // The text is allocated for the caller, who frees it with CoTaskMemFree. SIGDN_FILESYSPATH fails
  // for an item that has no place in the file system.
  virtual HRESULT GetDisplayName(SIGDN sigdnName, LPWSTR* ppszName) = 0;

 protected:
  ~IShellItem() = default;
};

struct IShellItemArray : public IUnknown {
  virtual HRESULT GetCount(DWORD* pdwNumItems) = 0;
  // Indexes run from 0 to the count minus 1, and the item returned carries its own reference to
  // release.
  virtual HRESULT GetItemAt(DWORD dwIndex, IShellItem** ppsi) = 0;

 protected:
  ~IShellItemArray() = default;
};

// Not a base of the dialog interfaces below: a dialog's window is reached by asking the dialog for
// this interface with QueryInterface.
struct IOleWindow : public IUnknown {
  virtual HRESULT GetWindow(HWND* phwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;

 protected:
  ~IOleWindow() = default;
};

struct IModalWindow : public IUnknown {
  // Runs the dialog and returns once it has closed. A cancel arrives as
  // HRESULT_FROM_WIN32(ERROR_CANCELLED), a failure code, so it must be told apart before FAILED is
  // taken for an error.
  virtual HRESULT Show(HWND hwndOwner) = 0;

 protected:
  ~IModalWindow() = default;
};

struct IFileDialog : public IModalWindow {
  virtual HRESULT SetFileTypes(UINT cFileTypes,
                               const COMDLG_FILTERSPEC* rgFilterSpec) = 0;
  // Counts from 1, as does GetFileTypeIndex: the first entry of rgFilterSpec is 1, so a zero-based
  // index needs one added here and one taken off there.
  virtual HRESULT SetFileTypeIndex(UINT iFileType) = 0;
  virtual HRESULT GetFileTypeIndex(UINT* piFileType) = 0;
  virtual HRESULT SetOptions(FILEOPENDIALOGOPTIONS fos) = 0;
  virtual HRESULT GetOptions(FILEOPENDIALOGOPTIONS* pfos) = 0;
  virtual HRESULT SetDefaultFolder(IShellItem* psi) = 0;
  virtual HRESULT SetFileName(LPCWSTR pszName) = 0;
  virtual HRESULT SetTitle(LPCWSTR pszTitle) = 0;
  virtual HRESULT SetOkButtonLabel(LPCWSTR pszText) = 0;
  virtual HRESULT GetResult(IShellItem** ppsi) = 0;
  virtual HRESULT SetDefaultExtension(LPCWSTR pszDefaultExtension) = 0;
  // The code given here becomes the result of the Show call that is still running.
  virtual HRESULT Close(HRESULT hr) = 0;
  virtual HRESULT SetClientGuid(REFGUID guid) = 0;

 protected:
  ~IFileDialog() = default;
};

struct IFileOpenDialog : public IFileDialog {
  virtual HRESULT GetResults(IShellItemArray** ppenum) = 0;

 protected:
  ~IFileOpenDialog() = default;
};

struct IFileSaveDialog : public IFileDialog {
 protected:
  ~IFileSaveDialog() = default;
};

// A sibling of IFileOpenDialog and IFileSaveDialog, not their base, so a pointer to either gets
// here through QueryInterface and not through a cast.
struct IFileDialog2 : public IFileDialog {
  virtual HRESULT SetCancelButtonLabel(LPCWSTR pszLabel) = 0;

 protected:
  ~IFileDialog2() = default;
};

// The custom controls a dialog shows below its own: the subset the backend
// uses (check buttons, combo boxes and the groups that label them).
struct IFileDialogCustomize : public IUnknown {
  virtual HRESULT AddComboBox(DWORD dwIDCtl) = 0;
  virtual HRESULT AddCheckButton(DWORD dwIDCtl, LPCWSTR pszLabel,
                                 BOOL bChecked) = 0;
  virtual HRESULT GetCheckButtonState(DWORD dwIDCtl, BOOL* pbChecked) = 0;
  // dwIDItem is the caller's own number for the entry; GetSelectedControlItem reports that number,
  // not a position in the list.
  virtual HRESULT AddControlItem(DWORD dwIDCtl, DWORD dwIDItem,
                                 LPCWSTR pszLabel) = 0;
  virtual HRESULT GetSelectedControlItem(DWORD dwIDCtl, DWORD* pdwIDItem) = 0;
  virtual HRESULT SetSelectedControlItem(DWORD dwIDCtl, DWORD dwIDItem) = 0;
  // Controls added from here until EndVisualGroup belong to the group, so the order of the calls
  // decides what the label stands beside.
  virtual HRESULT StartVisualGroup(DWORD dwIDCtl, LPCWSTR pszLabel) = 0;
  virtual HRESULT EndVisualGroup() = 0;

 protected:
  ~IFileDialogCustomize() = default;
};

extern const IID IID_IUnknown;
extern const IID IID_IOleWindow;
extern const IID IID_IModalWindow;
extern const IID IID_IFileDialog;
extern const IID IID_IFileDialog2;
extern const IID IID_IFileDialogCustomize;
extern const IID IID_IFileOpenDialog;
extern const IID IID_IFileSaveDialog;
extern const IID IID_IShellItem;
extern const IID IID_IShellItemArray;
extern const CLSID CLSID_FileOpenDialog;
extern const CLSID CLSID_FileSaveDialog;

HRESULT SHCreateItemFromParsingName(LPCWSTR pszPath, IBindCtx* pbc, REFIID riid,
                                    void** ppv);

// --- Threads, message queues, hooks, timers and windows ----------------------

#define CALLBACK

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

// A negative code must go straight to CallNextHookEx. For WH_GETMESSAGE, lParam points to the MSG
// and wParam tells whether it is being removed: a message peeked with PM_NOREMOVE can reach the
// hook again later.
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
// Returning FALSE ends the enumeration. A plain function pointer holds no state, so what the
// callback needs travels in lParam.
typedef BOOL (*WNDENUMPROC)(HWND hwnd, LPARAM lParam);
typedef void (*TIMERPROC)(HWND hwnd, UINT message, UINT_PTR idEvent,
                          DWORD time);

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// A task dialog's: presses the button whose id is wParam.
constexpr UINT TDM_CLICK_BUTTON = WM_USER + 102;

// A control's notification in WM_COMMAND: a button was clicked.
constexpr UINT BN_CLICKED = 0;

// A message box's No button, as its WM_COMMAND names it.
constexpr int IDNO = 7;

#define LOWORD(l) (static_cast<uint16_t>(static_cast<uintptr_t>(l) & 0xFFFF))
// Packs two 16-bit halves: MAKEWPARAM(IDNO, BN_CLICKED) is 7, and with 1 as the high half it would
// be 0x10007; LOWORD gives 7 for both.
#define MAKEWPARAM(low, high)                                  \
  (static_cast<WPARAM>((static_cast<uint32_t>(low) & 0xFFFF) | \
                       ((static_cast<uint32_t>(high) & 0xFFFF) << 16)))

constexpr int WH_GETMESSAGE = 3;
constexpr int HC_ACTION = 0;

constexpr UINT GW_OWNER = 4;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

DWORD GetCurrentThreadId();
// On Windows this fails with ERROR_INVALID_THREAD_ID while the target thread has no message queue;
// a PeekMessageW call on that thread creates one.
BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageW(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                  UINT wRemoveMsg);
HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod,
                        DWORD dwThreadId);
BOOL UnhookWindowsHookEx(HHOOK hhk);
LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
// Without a window, Windows ignores nIDEvent and returns a new id, and KillTimer needs that
// returned id. Zero means failure.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse,
                  TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
HWND GetWindow(HWND hWnd, UINT uCmd);
BOOL IsWindowVisible(HWND hWnd);
// The result is the earlier state, nonzero if the window was disabled before, and not a sign of
// success.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);

// --- Text conversion -------------------------------------------------------

constexpr UINT CP_UTF8 = 65001;

// Lengths count bytes on one side and char16_t units on the other. With cchWideChar 0 the call
// returns the size needed; an input length of -1 takes the text up to its terminator and counts
// that too. Zero is failure.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags,
                        const char* lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                        int cchWideChar, char* lpMultiByteStr, int cbMultiByte,
                        const char* lpDefaultChar, BOOL* lpUsedDefaultChar);

// --- The run-time library's heap, as the backend sees it ---------------------

// Blocks of the backend's allocator. Tracked, so that tests can count what is
// outstanding and make a chosen allocation fail.
void* SimBackendHeapAlloc(size_t size);
void SimBackendHeapFree(void* block);

#include "sim_windows_task.h"

#endif  // SIM_WINDOWS_H_
