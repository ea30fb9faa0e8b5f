// A dialog's settings in the forms that several providers take.

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "pkr_linux_internal.h"

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Callers test for an ASCII letter first: the cases lie 32 apart, so 'p' (112) gives 'P' (80), and
// a non-letter would be shifted too.
char OtherCase(char c) { return c >= 'a' && c <= 'z' ? c - 32 : c + 32; }

bool IsExistingFolder(const char* path) {
  // O_DIRECTORY makes the open fail on anything but a directory; a folder that may not be read
  // fails as well and counts as absent.
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

char* PKRi_CurrentDirectory() {
  // Tries nine sizes, 256 doubling to 65536. Any getcwd failure, not just a short buffer, moves on
  // to the next size.
  for (size_t size = 256; size <= 65536; size *= 2) {
    char* buffer = static_cast<char*>(PKRi_Malloc(size));
    if (buffer == nullptr) return nullptr;
    if (getcwd(buffer, size) != nullptr) return buffer;
    PKRi_Free(buffer);
  }
  return nullptr;
}

bool PKRi_AppendExtensionPattern(LinuxText* text, const char* extension,
                                 size_t length) {
  if (!PKRi_TextAppend(text, "*.", 2)) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = extension[i];
    bool ok;
    if (IsAsciiLetter(c)) {
      // No terminator in this array, so sizeof gives exactly the four bytes to append.
      const char both[] = {'[', c, OtherCase(c), ']'};
      ok = PKRi_TextAppend(text, both, sizeof both);
    } else if (c == '[') {
      ok = PKRi_TextAppend(text, "[[]", 3);
    } else {
      ok = PKRi_TextAppendChar(text, c);
    }
    if (!ok) return false;
  }
  return true;
}

bool PKRi_AppendAcceptLabel(LinuxText* text, const char* label) {
  // Repaired in a temporary text first. In well-formed UTF-8 the byte '_' is never part of a
  // longer character, so doubling it bytewise splits nothing.
  LinuxText wellFormed{};
  if (!PKRi_AppendWellFormedUtf8(&wellFormed, label)) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < wellFormed.length; ++i) {
    char c = wellFormed.data[i];
    ok = c == '_' ? PKRi_TextAppend(text, "__", 2)
                  : PKRi_TextAppendChar(text, c);
  }
  PKRi_TextFree(&wellFormed);
  return ok;
}

char* PKRi_ResolveDefaultFolder(const char* defaultPath) {
  if (defaultPath == nullptr || defaultPath[0] == '\0') return nullptr;
  // The portal runs in a process of its own, with a current directory of its
  // own: a relative path must be made absolute here.
  LinuxText path{};
  bool ok = true;
  if (defaultPath[0] != '/') {
    char* current = PKRi_CurrentDirectory();
    ok = current != nullptr && PKRi_TextAppendString(&path, current) &&
         PKRi_TextAppendChar(&path, '/');
    if (current != nullptr) PKRi_Free(current);
  }
  ok = ok && PKRi_TextAppendString(&path, defaultPath);
  // `ok` must be tested first: after a failed append path.data may still be null. "docs" under
  // "/home/a" is looked up as "/home/a/docs".
  if (!ok || !IsExistingFolder(path.data)) {
    PKRi_TextFree(&path);
    return nullptr;
  }
  return PKRi_TextRelease(&path);
}
