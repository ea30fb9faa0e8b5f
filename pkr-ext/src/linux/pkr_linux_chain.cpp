// The chain of Linux dialog providers: each dialog goes to the first, in
// order, that can show it. The order is the portal, our GTK chooser, zenity,
// kdialog; TESSALY_LINUX_DIALOG (a comma list of those names) sets another
// order, or a subset, for a desktop that needs it.
//
// A provider that finds it cannot show a dialog here is passed over from
// then on, for the life of the process: a portal that never starts costs its
// wait once. When none can, the call fails with one message that names each
// provider tried and why it could not.

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "pkr_linux_dialog.h"
#include "pkr_linux_internal.h"
#include "pkr_linux_messages.h"

namespace msg = pkr_linux_messages;

namespace {

struct Provider {
  const char* name;
  ProviderRun run;
  // Why it cannot show a dialog in this process; null while it may. Set
  // once.
  std::atomic<const char*> unable;
};

Provider g_providers[] = {
    {"portal", PKRi_RunPortal, {nullptr}},
    {"gtk", PKRi_RunGtkChooser, {nullptr}},
    {"zenity", PKRi_RunZenity, {nullptr}},
    {"kdialog", PKRi_RunKdialog, {nullptr}},
};
constexpr int kProviderCount = sizeof g_providers / sizeof g_providers[0];

constexpr char kOrderVariable[] = "TESSALY_LINUX_DIALOG";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The providers to try, by index into g_providers, from the variable, or
// every one in order when it is unset or empty. False for anything but a
// comma list of their names (spaces around a name are let pass; a name given
// twice counts once).
bool ReadOrder(int* order, int* count) {
  const char* list = PKRi_GetEnv(kOrderVariable);
  *count = 0;
  if (list == nullptr || list[0] == '\0') {
    for (int i = 0; i < kProviderCount; ++i) order[(*count)++] = i;
    return true;
  }
  const char* entry = list;
  for (;;) {
    const char* end = strchr(entry, ',');
    if (end == nullptr) end = entry + strlen(entry);
    const char* first = entry;
    const char* last = end;
    while (first < last && IsSpace(*first)) ++first;
    while (last > first && IsSpace(last[-1])) --last;
    size_t length = static_cast<size_t>(last - first);
    int found = -1;
    for (int i = 0; i < kProviderCount && found < 0; ++i) {
      if (strlen(g_providers[i].name) == length &&
          strncmp(g_providers[i].name, first, length) == 0) {
        found = i;
      }
    }
    if (found < 0) return false;
    bool listed = false;
    for (int k = 0; k < *count; ++k) listed = listed || order[k] == found;
    if (!listed) order[(*count)++] = found;
    if (*end == '\0') return true;
    entry = end + 1;
  }
}

// The messages that name why no provider could show a dialog. Each is
// made once and kept for the life of the process, as every message of the
// backend is: the providers' reasons never change once found, so there are
// only ever a few.
struct KeptMessage {
  KeptMessage* next;
  char text[1];
};
pthread_mutex_t g_keptLock = PTHREAD_MUTEX_INITIALIZER;
KeptMessage* g_kept = nullptr;

// The kept copy of `text`; the constant `fallback` when there is no memory
// for one.
const char* Keep(const LinuxText& text, const char* fallback) {
  pthread_mutex_lock(&g_keptLock);
  const char* found = nullptr;
  for (KeptMessage* kept = g_kept; kept != nullptr && found == nullptr;
       kept = kept->next) {
    if (strcmp(kept->text, text.data) == 0) found = kept->text;
  }
  if (found == nullptr) {
    auto* kept =
        static_cast<KeptMessage*>(malloc(sizeof(KeptMessage) + text.length));
    if (kept != nullptr) {
      memcpy(kept->text, text.data, text.length + 1);
      kept->next = g_kept;
      g_kept = kept;
      found = kept->text;
    }
  }
  pthread_mutex_unlock(&g_keptLock);
  return found != nullptr ? found : fallback;
}

// "No file dialog could be shown: portal: no session bus; gtk: not found."
const char* NoDialogMessage(const int* order, int count) {
  const char* names[kProviderCount];
  const char* reasons[kProviderCount];
  for (int i = 0; i < count; ++i) {
    names[i] = g_providers[order[i]].name;
    reasons[i] = g_providers[order[i]].unable.load();
  }
  return PKRi_NoProviderMessage(msg::kNoDialog, names, reasons, count);
}

bool IsClosed(DialogCloser closer) {
  return closer != nullptr && PKRi_CloserIsClosed(closer);
}

}  // namespace

bool PKRi_ReadDialogOrder(const char** names, int* count) {
  static_assert(kProviderCount == kLinuxProviderCount, "one list of names");
  int order[kProviderCount];
  if (!ReadOrder(order, count)) return false;
  for (int i = 0; i < *count; ++i) names[i] = g_providers[order[i]].name;
  return true;
}

const char* PKRi_NoProviderMessage(const char* sentence,
                                   const char* const* names,
                                   const char* const* reasons, int count) {
  LinuxText text{};
  // The sentence without its full stop, then each provider's reason.
  bool ok = PKRi_TextAppend(&text, sentence, strlen(sentence) - 1);
  for (int i = 0; ok && i < count; ++i) {
    ok = PKRi_TextAppendString(&text, i == 0 ? ": " : "; ") &&
         PKRi_TextAppendString(&text, names[i]) &&
         PKRi_TextAppendString(&text, ": ") &&
         PKRi_TextAppendString(&text, reasons[i]);
  }
  ok = ok && PKRi_TextAppendChar(&text, '.');
  const char* message = ok ? Keep(text, sentence) : sentence;
  PKRi_TextFree(&text);
  return message;
}

DialogResult PKRi_RunDialog(const LinuxDialog& dialog,
                            PathSetHandle* outPaths) {
  DialogCloser closer = PKRi_CurrentCloser();
  int order[kProviderCount];
  int count = 0;
  if (!ReadOrder(order, &count)) return PKRi_Fail(msg::kBadDialogVariable);
  for (int i = 0; i < count; ++i) {
    // Closed before a dialog was shown: none is.
    if (IsClosed(closer)) return Cancelled;
    Provider& provider = g_providers[order[i]];
    if (provider.unable.load() != nullptr) continue;
    ProviderOutcome outcome = provider.run(dialog, closer, outPaths);
    if (outcome.unable == nullptr) return outcome.result;
    const char* none = nullptr;
    provider.unable.compare_exchange_strong(none, outcome.unable);
  }
  if (IsClosed(closer)) return Cancelled;
  return PKRi_Fail(NoDialogMessage(order, count));
}
