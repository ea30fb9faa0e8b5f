// The chain of Linux dialog providers: each dialog goes to the first, in
// order, that can show it. The order is the portal, our GTK chooser, zenity,
// kdialog; TESSALY_LINUX_DIALOG (a comma list of those names) sets another
// order, or a subset, for a desktop that needs it.
//
// A provider that finds it cannot show a dialog here is passed over from
// then on, for the life of the process: a portal that never starts costs its
// wait once. One that is unable for that call only (a portal that runs but
// did not answer in time) is asked again on the next call. When none can, the
// call fails with one message that names each provider tried and why it could
// not; when the one that shows a dialog fails, its message also names why
// each before it could not.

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
// backend is: the providers' reasons are a few constants, so there are only
// ever a few.
struct KeptMessage {
  KeptMessage* next;
  char text[1];
};
pthread_mutex_t g_keptLock = PTHREAD_MUTEX_INITIALIZER;
KeptMessage* g_kept = nullptr;

// The kept copy of `text`; null when there is no memory for one.
const char* Keep(const LinuxText& text) {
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
  return found;
}

// Why each of the providers order[0..count) could not show this dialog
// (`unable[i]` for order[i], null for one that was not asked), after
// `sentence`, as PKRi_NoProviderMessage words it.
const char* WithReasons(const char* sentence, const int* order,
                        const char* const* unable, int count) {
  const char* names[kProviderCount];
  for (int i = 0; i < count; ++i) names[i] = g_providers[order[i]].name;
  return PKRi_NoProviderMessage(sentence, names, unable, count);
}

// The failure of the provider at order[at], which showed a dialog, and why
// each provider before it could not (`unable`, as for WithReasons): "zenity
// ended with an error. The providers before it could not show a dialog: gtk:
// cannot open display." So the cause a user can mend (a stale DISPLAY, say) is
// not lost behind the last provider's failure. Its message as it is when none
// was passed over.
const char* FailureMessage(const char* failure, const int* order,
                           const char* const* unable, int at) {
  if (failure == nullptr || failure == msg::kOutOfMemory) return failure;
  const char* reasons = WithReasons(msg::kBeforeIt, order, unable, at);
  if (reasons == msg::kBeforeIt) return failure;
  LinuxText text{};
  bool ok = PKRi_TextAppendString(&text, failure) &&
            PKRi_TextAppendChar(&text, ' ') &&
            PKRi_TextAppendString(&text, reasons);
  const char* message = ok ? Keep(text) : nullptr;
  PKRi_TextFree(&text);
  return message != nullptr ? message : failure;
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
  // The sentence without its full stop, then each reason there is.
  bool ok = PKRi_TextAppend(&text, sentence, strlen(sentence) - 1);
  int named = 0;
  for (int i = 0; ok && i < count; ++i) {
    if (reasons[i] == nullptr) continue;
    ok = PKRi_TextAppendString(&text, named++ == 0 ? ": " : "; ") &&
         PKRi_TextAppendString(&text, names[i]) &&
         PKRi_TextAppendString(&text, ": ") &&
         PKRi_TextAppendString(&text, reasons[i]);
  }
  ok = ok && named > 0 && PKRi_TextAppendChar(&text, '.');
  const char* message = ok ? Keep(text) : nullptr;
  PKRi_TextFree(&text);
  return message != nullptr ? message : sentence;
}

DialogResult PKRi_RunDialog(const LinuxDialog& dialog,
                            PathSetHandle* outPaths) {
  DialogCloser closer = PKRi_CurrentCloser();
  int order[kProviderCount];
  int count = 0;
  if (!ReadOrder(order, &count)) return PKRi_Fail(msg::kBadDialogVariable);
  const char* unable[kProviderCount] = {};
  for (int i = 0; i < count; ++i) {
    // Closed before a dialog was shown: none is.
    if (IsClosed(closer)) return Cancelled;
    Provider& provider = g_providers[order[i]];
    unable[i] = provider.unable.load();
    if (unable[i] != nullptr) continue;
    ProviderOutcome outcome = provider.run(dialog, closer, outPaths);
    if (outcome.unable == nullptr && outcome.result == Failed) {
      return PKRi_Fail(FailureMessage(PKR_GetError(), order, unable, i));
    }
    if (outcome.unable == nullptr) return outcome.result;
    unable[i] = outcome.unable;
    if (outcome.thisCallOnly) continue;
    const char* none = nullptr;
    provider.unable.compare_exchange_strong(none, outcome.unable);
  }
  if (IsClosed(closer)) return Cancelled;
  return PKRi_Fail(WithReasons(msg::kNoDialog, order, unable, count));
}
