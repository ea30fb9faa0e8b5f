// The owner window in the forms the Linux providers take.

#include "pkr_linux_owner.h"

#include <string.h>

namespace {

constexpr char kX11Prefix[] = "x11:";
constexpr char kWaylandPrefix[] = "wayland:";

// The identifier of a kind 2 owner when it starts with `prefix`: the text
// after it; otherwise null. The caller checked its form.
const char* After(WindowHandle owner, const char* prefix) {
  if (owner.kind != 2 || owner.handle == nullptr) return nullptr;
  const char* identifier = static_cast<const char*>(owner.handle);
  size_t length = strlen(prefix);
  return strncmp(identifier, prefix, length) == 0 ? identifier + length
                                                  : nullptr;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint32_t PKRi_OwnerX11Window(WindowHandle owner) {
  uint64_t id = 0;
  if (owner.kind == 1) {
    id = reinterpret_cast<uintptr_t>(owner.handle);
  } else if (const char* hex = After(owner, kX11Prefix)) {
    for (; *hex != '\0'; ++hex) {
      int digit = HexDigit(*hex);
      if (digit < 0 || id > 0xFFFFFFFFu) return 0;
      id = id * 16 + static_cast<uint64_t>(digit);
    }
  }
  return id <= 0xFFFFFFFFu ? static_cast<uint32_t>(id) : 0;
}

const char* PKRi_OwnerWaylandHandle(WindowHandle owner) {
  const char* handle = After(owner, kWaylandPrefix);
  return handle != nullptr && handle[0] != '\0' ? handle : nullptr;
}
