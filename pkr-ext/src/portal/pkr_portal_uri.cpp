// The portal's file:// URIs as local paths.

#include <string.h>
#include <strings.h>

#include "pkr_portal_internal.h"
#include "pkr_portal_messages.h"
#include "pkr_utf8.h"

namespace msg = pkr_portal_messages;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

DialogResult PKRi_FileUriToPath(const char* uri, char** outPath) {
  static const char kScheme[] = "file://";
  const size_t schemeLength = sizeof kScheme - 1;
  if (strncasecmp(uri, kScheme, schemeLength) != 0) {
    return PKRi_Fail(msg::kNotLocalFile);
  }
  // The authority runs up to the path's first slash: empty or "localhost"
  // is this machine, any other host is not.
  const char* authority = uri + schemeLength;
  const char* path = strchr(authority, '/');
  if (path == nullptr) return PKRi_Fail(msg::kNotLocalFile);
  size_t authorityLength = static_cast<size_t>(path - authority);
  if (authorityLength != 0 &&
      !(authorityLength == 9 && strncasecmp(authority, "localhost", 9) == 0)) {
    return PKRi_Fail(msg::kNotLocalFile);
  }
  // A query or a fragment names something other than the file itself.
  if (strpbrk(path, "?#") != nullptr) return PKRi_Fail(msg::kNotLocalFile);

  // Decoding only shortens the text: one block of the encoded length holds
  // the path.
  char* decoded = static_cast<char*>(PKRi_Malloc(strlen(path) + 1));
  if (decoded == nullptr) return Failed;
  size_t length = 0;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p != '%') {
      decoded[length++] = *p;
      continue;
    }
    int high = HexValue(p[1]);
    int low = high < 0 ? -1 : HexValue(p[2]);
    // A path cannot hold NUL; a broken escape is no URI the portal makes.
    if (low < 0 || (high == 0 && low == 0)) {
      PKRi_Free(decoded);
      return PKRi_Fail(msg::kResponseUnreadable);
    }
    decoded[length++] = static_cast<char>(high * 16 + low);
    p += 2;
  }
  decoded[length] = '\0';
  // pkr.h hands out UTF-8: other bytes would reach the script as U+FFFD, a
  // path that names no file.
  if (!PKRi_IsUtf8(decoded, length)) {
    PKRi_Free(decoded);
    return PKRi_Fail(msg::kNameNotUtf8);
  }
  *outPath = decoded;
  return Chosen;
}
