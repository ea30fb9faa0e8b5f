// The names that tie one portal request to its answer: the handle_token the
// caller chooses and the Request object's path derived from it.

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "pkr_portal_internal.h"

namespace {

std::atomic<uint64_t> g_requestCount{0};

// Bits that make a token hard to guess. getrandom through syscall() keeps
// the module free of newer C library symbols; /dev/urandom stands in where
// the kernel lacks it, and the process id where even that is missing (the
// count alone keeps tokens apart).
uint64_t Unpredictable() {
  uint64_t bits = 0;
  if (syscall(SYS_getrandom, &bits, sizeof bits, 0) ==
      static_cast<long>(sizeof bits)) {
    return bits;
  }
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t got = read(fd, &bits, sizeof bits);
    close(fd);
    if (got == static_cast<ssize_t>(sizeof bits)) return bits;
  }
  return static_cast<uint64_t>(getpid());
}

}  // namespace

bool PKRi_AppendHandleToken(LinuxText* text) {
  char token[64];
  unsigned long long count = ++g_requestCount;
  unsigned long long bits = Unpredictable();
  snprintf(token, sizeof token, "tessaly%llu_%016llx", count, bits);
  return PKRi_TextAppendString(text, token);
}

bool PKRi_AppendRequestPath(LinuxText* text, const char* uniqueName,
                            const char* token) {
  if (!PKRi_TextAppendString(text, "/org/freedesktop/portal/desktop/request/"))
    return false;
  const char* sender = uniqueName[0] == ':' ? uniqueName + 1 : uniqueName;
  for (const char* p = sender; *p != '\0'; ++p) {
    if (!PKRi_TextAppendChar(text, *p == '.' ? '_' : *p)) return false;
  }
  return PKRi_TextAppendChar(text, '/') && PKRi_TextAppendString(text, token);
}
