// file:// URIs from the portal as local paths.
#include <gtest/gtest.h>

#include <string>

#include "pkr_portal_internal.h"
#include "pkr_portal_messages.h"

namespace msg = pkr_portal_messages;

namespace {

struct UriCase {
  const char* uri;
  DialogResult result;
  const char* pathOrMessage;  // the path on Chosen, else the message
};

// The scheme and host match in any letter case, and the host must be empty or localhost. Escapes
// are decoded once, so "100%25" ends as "100%" and %2f becomes a slash. A decoded NUL is refused,
// as it would cut the C string short. UTF-8 is judged on the decoded bytes, so %C3%A9 passes while
// %E9 alone does not.
const UriCase kCases[] = {
    {"file:///home/ana/cat.png", Chosen, "/home/ana/cat.png"},
    {"file://localhost/srv/a.txt", Chosen, "/srv/a.txt"},
    {"FILE://LocalHost/srv/a.txt", Chosen, "/srv/a.txt"},
    {"file:///tmp/my%20caf%C3%A9.png", Chosen, "/tmp/my caf\xC3\xA9.png"},
    {"file:///tmp/a%2fb%2Fc", Chosen, "/tmp/a/b/c"},
    {"file:///tmp/100%25", Chosen, "/tmp/100%"},
    {"file:///tmp/\xC3\xA9t\xC3\xA9", Chosen, "/tmp/\xC3\xA9t\xC3\xA9"},
    {"file:///", Chosen, "/"},
    {"https://example.org/a.txt", Failed, msg::kNotLocalFile},
    {"sftp:///tmp/a.txt", Failed, msg::kNotLocalFile},
    {"file://server/share/a.txt", Failed, msg::kNotLocalFile},
    {"file://localhostx/a.txt", Failed, msg::kNotLocalFile},
    {"file://localhost", Failed, msg::kNotLocalFile},
    {"file:/tmp/a.txt", Failed, msg::kNotLocalFile},
    {"file:///tmp/a.txt?x=1", Failed, msg::kNotLocalFile},
    {"file:///tmp/a.txt#top", Failed, msg::kNotLocalFile},
    {"", Failed, msg::kNotLocalFile},
    {"file:///tmp/%", Failed, msg::kResponseUnreadable},
    {"file:///tmp/%4", Failed, msg::kResponseUnreadable},
    {"file:///tmp/%G0", Failed, msg::kResponseUnreadable},
    {"file:///tmp/%0G", Failed, msg::kResponseUnreadable},
    {"file:///tmp/a%00b", Failed, msg::kResponseUnreadable},
    // Paths are UTF-8, and a name decoded to other bytes names no file.
    {"file:///tmp/%FF", Failed, msg::kNameNotUtf8},
    {"file:///tmp/caf%E9", Failed, msg::kNameNotUtf8},
    {"file:///tmp/cut%C3", Failed, msg::kNameNotUtf8},
    {"file:///tmp/%C0%AF", Failed, msg::kNameNotUtf8},
    {"file:///tmp/%ED%A0%80", Failed, msg::kNameNotUtf8},
    {"file:///tmp/%F4%90%80%80", Failed, msg::kNameNotUtf8},
};

TEST(FileUriToPath, TableOfUris) {
  for (const UriCase& c : kCases) {
    SCOPED_TRACE(c.uri);
    // Many rows in succession expect the same message, so the error is reset first, lest one left
    // by the row before pass for this one's.
    PKRi_SetError(nullptr);
    // Starting from null lets the failure branch see whether a path was handed out.
    char* path = nullptr;
    DialogResult result = PKRi_FileUriToPath(c.uri, &path);
    // The branches below read pathOrMessage by the actual result, so a row with an unexpected
    // result must stop here.
    ASSERT_EQ(result, c.result);
    if (result == Chosen) {
      EXPECT_EQ(std::string(path), c.pathOrMessage);
      // A path handed out on Chosen belongs to the caller.
      PKRi_Free(path);
    } else {
      EXPECT_EQ(path, nullptr) << "a failure hands out nothing";
      EXPECT_EQ(PKR_GetError(), c.pathOrMessage);
    }
  }
}

}  // namespace
