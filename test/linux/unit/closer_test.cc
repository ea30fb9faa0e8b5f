// Closers: a closer closed before its dialog starts ends it at once, without
// asking anything of the bus.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <thread>

#include "pkr.h"
#include "pkr_linux_internal.h"

namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(Closer, TurnsReadableOnceClosedAndStaysClosed) {
  DialogCloser closer = nullptr;
  ASSERT_EQ(PKR_NewCloser(&closer), Chosen);
  EXPECT_FALSE(PKRi_CloserIsClosed(closer));
  EXPECT_FALSE(Readable(PKRi_CloserFd(closer)));
  std::thread other([closer] { PKR_CloseDialog(closer); });
  other.join();
  PKR_CloseDialog(closer);  // any number of times
  EXPECT_TRUE(PKRi_CloserIsClosed(closer));
  EXPECT_TRUE(Readable(PKRi_CloserFd(closer)));
  PKR_FreeCloser(closer);
}

TEST(Closer, AClosedCloserCancelsEveryLaterDialogWithoutTheBus) {
  // A bus address that leads nowhere: any attempt to connect would fail.
  const char* nowhere[] = {
      "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/portal-test-bus",
      nullptr};
  PKR_UseEnvironment(nowhere);
  DialogCloser closer = nullptr;
  ASSERT_EQ(PKR_NewCloser(&closer), Chosen);
  PKR_CloseDialog(closer);
  PKR_UseCloser(closer);
  OpenFileOptions open{};
  FolderOptions folder{};
  SaveFileOptions save{};
  char* path = nullptr;
  PathSet set = nullptr;
  PKRi_SetError(nullptr);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(PKR_ShowOpenFile(&path, &open), Cancelled);
    EXPECT_EQ(PKR_ShowOpenFiles(&set, &open), Cancelled);
    EXPECT_EQ(PKR_ShowPickFolder(&path, &folder), Cancelled);
    EXPECT_EQ(PKR_ShowPickFolders(&set, &folder), Cancelled);
    EXPECT_EQ(PKR_ShowSaveFile(&path, &save), Cancelled);
  }
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(PKR_GetError(), nullptr) << "a cancel records nothing";

  // Without the closer, the same call does reach for the bus (the portal
  // alone, so that no other provider shows a dialog here).
  PKR_UseCloser(nullptr);
  const char* portalOnly[] = {nowhere[0], "TESSALY_LINUX_DIALOG=portal",
                              nullptr};
  PKR_UseEnvironment(portalOnly);
  EXPECT_EQ(PKR_ShowOpenFile(&path, &open), Failed);
  PKR_UseEnvironment(nullptr);
  EXPECT_STREQ(PKR_GetError(),
               "No file dialog could be shown: portal: no session bus.");
  PKR_FreeCloser(closer);
}

}  // namespace
