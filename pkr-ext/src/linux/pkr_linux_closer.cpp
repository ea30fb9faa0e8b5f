// Dialog closers on Linux: an eventfd that the waiting thread polls beside
// its bus connection. Closing writes to it once; it then stays readable, so
// a closed closer stays closed for every later wait.

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "pkr_linux_internal.h"
#include "pkr_linux_messages.h"

struct DialogCloserHandle {
  int fd;
  std::atomic<bool> closed;
};

namespace {

thread_local DialogCloser t_closer = nullptr;

}  // namespace

DialogResult PKR_NewCloser(DialogCloser* outCloser) {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    PKRi_SetError(pkr_linux_messages::kNewCloserFailed);
    return Failed;
  }
  DialogCloser closer =
      static_cast<DialogCloser>(PKRi_Malloc(sizeof(DialogCloserHandle)));
  if (closer == nullptr) {
    close(fd);
    return Failed;
  }
  closer->fd = fd;
  new (&closer->closed) std::atomic<bool>(false);
  *outCloser = closer;
  return Chosen;
}

void PKR_UseCloser(DialogCloser closer) { t_closer = closer; }

DialogResult PKR_CloseDialog(DialogCloser closer) {
  // Only the first close writes: the counter never needs to grow, and a
  // close racing another one is harmless. The write fails only when the
  // counter is full, which one write never makes it.
  if (closer->closed.exchange(true)) return Chosen;
  uint64_t one = 1;
  ssize_t written = write(closer->fd, &one, sizeof one);
  (void)written;
  return Chosen;
}

void PKR_FreeCloser(DialogCloser closer) {
  close(closer->fd);
  closer->closed.~atomic();
  PKRi_Free(closer);
}

DialogCloser PKRi_CurrentCloser() { return t_closer; }

bool PKRi_CloserIsClosed(DialogCloser closer) { return closer->closed.load(); }

int PKRi_CloserFd(DialogCloser closer) { return closer->fd; }
