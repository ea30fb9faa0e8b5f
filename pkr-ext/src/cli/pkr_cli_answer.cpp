// Reading zenity's and kdialog's answers into checked paths.

#include "pkr_cli_answer.h"

#include <string.h>
#include <unistd.h>

#include "pkr_cli_arguments.h"
#include "pkr_cli_messages.h"
#include "pkr_linux_paths.h"

namespace msg = pkr_cli_messages;

namespace {

struct ToolMessages {
  const char* unreadable;
  const char* notUtf8;
};

constexpr ToolMessages kZenity = {msg::kZenityUnreadable, msg::kZenityNotUtf8};
constexpr ToolMessages kKdialog = {msg::kKdialogUnreadable,
                                   msg::kKdialogNotUtf8};

// The paths read so far; freed unless handed over.
class PathList {
 public:
  PathList() = default;
  PathList(const PathList&) = delete;
  PathList& operator=(const PathList&) = delete;
  ~PathList() { PKRi_FreePathList(&list_); }

  // Checks one path and keeps a copy: Chosen, or Failed (recorded).
  DialogResult Add(const char* bytes, size_t length,
                   const ToolMessages& messages) {
    switch (PKRi_CheckChosenPath(bytes, length)) {
      case kPathUsable:
        break;
      case kPathNotUtf8:
        return PKRi_Fail(messages.notUtf8);
      case kPathNotLocal:
      default:
        return PKRi_Fail(messages.unreadable);
    }
    if (list_.count == capacity_) {
      uint32_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
      char** paths = static_cast<char**>(PKRi_Malloc(capacity * sizeof(char*)));
      if (paths == nullptr) return Failed;
      if (list_.paths != nullptr) {
        memcpy(paths, list_.paths, list_.count * sizeof(char*));
        PKRi_Free(list_.paths);
      }
      list_.paths = paths;
      capacity_ = capacity;
    }
    char* copy = PKRi_CopyBytes(bytes, length);
    if (copy == nullptr) return Failed;
    list_.paths[list_.count++] = copy;
    return Chosen;
  }

  uint32_t count() const { return list_.count; }
  const char* last() const { return list_.paths[list_.count - 1]; }

  void HandOver(PathSetHandle* out) {
    *out = list_;
    list_ = PathSetHandle{};
  }

 private:
  PathSetHandle list_{};
  uint32_t capacity_ = 0;
};

// The output without its one final newline; false when it has none.
bool StripNewline(const char* output, size_t* length) {
  if (output == nullptr || *length == 0 || output[*length - 1] != '\n') {
    return false;
  }
  --*length;
  return true;
}

// The end of the line of the next kdialog path, or `end`.
const char* LineEnd(const char* at, const char* end) {
  const void* found = memchr(at, '\n', static_cast<size_t>(end - at));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// The first kZenitySeparator at or after `from`, or `end` (see
// kZenitySeparator for why the search starts after a path's first byte).
const char* SeparatorAt(const char* from, const char* end) {
  for (const char* at = from; at + 1 < end; ++at) {
    if (at[0] == '/' && at[1] == '/') return at;
  }
  return end;
}

}  // namespace

DialogResult PKRi_ReadZenityAnswer(const char* output, size_t length,
                                   bool multiple, PathSetHandle* outPaths) {
  if (!StripNewline(output, &length) || length == 0) {
    return PKRi_Fail(msg::kZenityUnreadable);
  }
  static_assert(sizeof kZenitySeparator == 3, "the reading below cuts at //");
  PathList paths;
  const char* end = output + length;
  const char* at = output;
  for (;;) {
    // A path is at least its leading '/'.
    const char* cut = SeparatorAt(at + 1, end);
    // No canonical path starts with "//".
    if (cut - at >= 2 && at[1] == '/') return PKRi_Fail(msg::kZenityUnreadable);
    DialogResult added = paths.Add(at, static_cast<size_t>(cut - at), kZenity);
    if (added != Chosen) return added;
    if (cut == end) break;
    at = cut + 2;
    // A separator at the very end leaves an empty path.
    if (at == end) return PKRi_Fail(msg::kZenityUnreadable);
  }
  if (!multiple && paths.count() != 1) {
    return PKRi_Fail(msg::kZenityUnreadable);
  }
  paths.HandOver(outPaths);
  return Chosen;
}

DialogResult PKRi_ReadKdialogAnswer(const char* output, size_t length,
                                    bool multiple, PathSetHandle* outPaths) {
  if (!StripNewline(output, &length) || length == 0) {
    return PKRi_Fail(msg::kKdialogUnreadable);
  }
  PathList paths;
  if (!multiple) {
    DialogResult added = paths.Add(output, length, kKdialog);
    if (added != Chosen) return added;
    paths.HandOver(outPaths);
    return Chosen;
  }
  const char* end = output + length;
  for (const char* at = output; at <= end;) {
    const char* lineEnd = LineEnd(at, end);
    DialogResult added =
        paths.Add(at, static_cast<size_t>(lineEnd - at), kKdialog);
    if (added != Chosen) return added;
    // Each chosen file exists: a line that names none is part of a name.
    if (access(paths.last(), F_OK) != 0) {
      return PKRi_Fail(msg::kKdialogUnreadable);
    }
    at = lineEnd + 1;
  }
  paths.HandOver(outPaths);
  return Chosen;
}
