// The stand-in's Windows names for message boxes: activation contexts,
// modules and their exports, and the task dialog of the common controls,
// version 6. Included by sim_windows.h.
#ifndef SIM_WINDOWS_TASK_H_
#define SIM_WINDOWS_TASK_H_

#define WINAPI

typedef void* HANDLE;
typedef HINSTANCE HMODULE;
typedef struct HICON__* HICON;
typedef const WCHAR* PCWSTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uint16_t WORD;
typedef uint16_t LANGID;
// A placeholder signature: cast the pointer to the export's real type before calling it.
typedef intptr_t (*FARPROC)();

// All bits set, not null: a failed CreateActCtxW returns this value, so a null check would miss
// it.
#define INVALID_HANDLE_VALUE \
  (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
// Carries a 16-bit number in a pointer, to be compared or passed on but not read through. The WORD
// cast cuts -1 to 0xFFFF.
#define MAKEINTRESOURCEW(i) \
  (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// --- Modules -----------------------------------------------------------

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
// With this flag lpModuleName is an address inside the wanted module, not a name. With the flag
// above no reference is taken, so that handle must not go to FreeLibrary.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

// --- Activation contexts -----------------------------------------------

constexpr DWORD ACTCTX_FLAG_RESOURCE_NAME_VALID = 0x8;
constexpr DWORD ACTCTX_FLAG_HMODULE_VALID = 0x80;

// cbSize has to hold the structure's size, and optional fields such as lpResourceName and hModule
// count only when their flag is set in dwFlags.
typedef struct tagACTCTXW {
  ULONG cbSize;
  DWORD dwFlags;
  LPCWSTR lpSource;
  uint16_t wProcessorArchitecture;
  LANGID wLangId;
  LPCWSTR lpAssemblyDirectory;
  LPCWSTR lpResourceName;
  LPCWSTR lpApplicationName;
  HMODULE hModule;
} ACTCTXW;

HANDLE CreateActCtxW(const ACTCTXW* pActCtx);
// Works on the calling thread's stack of contexts; the cookie must go back to DeactivateActCtx on
// the same thread, innermost activation first.
BOOL ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie);
BOOL DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie);
void ReleaseActCtx(HANDLE hActCtx);

// --- Keys and child windows ----------------------------------------------

constexpr UINT WM_KEYDOWN = 0x0100;
constexpr WPARAM VK_ESCAPE = 0x1B;

// Counted and journalled; cannot fail. The stand-in's windows have no
// children: FALSE.
BOOL IsChild(HWND hWndParent, HWND hWnd);

// --- The task dialog ---------------------------------------------------

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

typedef int TASKDIALOG_FLAGS;
constexpr TASKDIALOG_FLAGS TDF_ENABLE_HYPERLINKS = 0x1;
constexpr TASKDIALOG_FLAGS TDF_USE_HICON_MAIN = 0x2;
constexpr TASKDIALOG_FLAGS TDF_ALLOW_DIALOG_CANCELLATION = 0x8;
constexpr TASKDIALOG_FLAGS TDF_USE_COMMAND_LINKS = 0x10;
constexpr TASKDIALOG_FLAGS TDF_USE_COMMAND_LINKS_NO_ICON = 0x20;
constexpr TASKDIALOG_FLAGS TDF_VERIFICATION_FLAG_CHECKED = 0x100;
constexpr TASKDIALOG_FLAGS TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000;
typedef int TASKDIALOG_COMMON_BUTTON_FLAGS;

constexpr UINT TDN_CREATED = 0;
constexpr UINT TDN_BUTTON_CLICKED = 2;
constexpr UINT TDN_DESTROYED = 5;
// Despite the numbers, this one arrives before TDN_CREATED; TDN_DESTROYED is the last.
constexpr UINT TDN_DIALOG_CONSTRUCTED = 7;
constexpr UINT TDN_VERIFICATION_CLICKED = 8;

#define TD_WARNING_ICON MAKEINTRESOURCEW(-1)
#define TD_ERROR_ICON MAKEINTRESOURCEW(-2)
#define TD_INFORMATION_ICON MAKEINTRESOURCEW(-3)
#define TD_SHIELD_ICON MAKEINTRESOURCEW(-4)

// lpRefData is the configuration's lpCallbackData. For TDN_BUTTON_CLICKED, wParam is the button's
// id, and the result decides: S_OK lets the dialog close, S_FALSE keeps it open.
typedef HRESULT (*PFTASKDIALOGCALLBACK)(HWND hwnd, UINT msg, WPARAM wParam,
                                        LPARAM lParam, LONG_PTR lpRefData);

typedef struct _TASKDIALOG_BUTTON {
  int nButtonID;
  PCWSTR pszButtonText;
} TASKDIALOG_BUTTON;

// Start from a zeroed structure and set cbSize. The texts and button arrays are borrowed, so they
// must outlive the dialog.
typedef struct _TASKDIALOGCONFIG {
  UINT cbSize;
  HWND hwndParent;
  HINSTANCE hInstance;
  TASKDIALOG_FLAGS dwFlags;
  TASKDIALOG_COMMON_BUTTON_FLAGS dwCommonButtons;
  PCWSTR pszWindowTitle;
  // TDF_USE_HICON_MAIN in dwFlags tells which member is read: hMainIcon with it, pszMainIcon, such
  // as TD_ERROR_ICON, without it.
  union {
    HICON hMainIcon;
    PCWSTR pszMainIcon;
  };
  PCWSTR pszMainInstruction;
  PCWSTR pszContent;
  // Must match the length of pButtons, as nothing marks the array's end.
  UINT cButtons;
  const TASKDIALOG_BUTTON* pButtons;
  int nDefaultButton;
  UINT cRadioButtons;
  const TASKDIALOG_BUTTON* pRadioButtons;
  int nDefaultRadioButton;
  PCWSTR pszVerificationText;
  PCWSTR pszExpandedInformation;
  PCWSTR pszExpandedControlText;
  PCWSTR pszCollapsedControlText;
  union {
    HICON hFooterIcon;
    PCWSTR pszFooterIcon;
  };
  PCWSTR pszFooter;
  PFTASKDIALOGCALLBACK pfCallback;
  LONG_PTR lpCallbackData;
  UINT cxWidth;
} TASKDIALOGCONFIG;

// No TaskDialogIndirect here: as on Windows, it is reached only through
// GetProcAddress on the common controls, version 6.

#endif  // SIM_WINDOWS_TASK_H_
