/* What a host (another add-on, an embedder) may do to SIGCHLD, done when the
 * library is loaded: TESSALY_TEST_SIGCHLD=ignore sets it to SIG_IGN,
 * no-wait to SA_NOCLDWAIT. Either way the kernel reaps the process's
 * children itself. TESSALY_TEST_SIGCHLD_SET tells what was done. */
#include <signal.h>
#include <stdlib.h>
#include <string.h>

__attribute__((constructor)) static void SetSigchld(void) {
  const char* mode = getenv("TESSALY_TEST_SIGCHLD");
  if (mode == NULL) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  if (strcmp(mode, "ignore") == 0) {
    action.sa_handler = SIG_IGN;
  } else if (strcmp(mode, "no-wait") == 0) {
    action.sa_handler = SIG_DFL;
    action.sa_flags = SA_NOCLDWAIT;
  } else {
    return;
  }
  if (sigaction(SIGCHLD, &action, NULL) == 0) {
    setenv("TESSALY_TEST_SIGCHLD_SET", mode, 1);
  }
}
