/*
 * Checks that a new TaskParam holds the default of each of its first twenty members, and that a
 * Download that never started a task counts nothing and ignores stop requests.
 */
#include "downlib/task_param.h"

#include <gtest/gtest.h>

namespace dl {
namespace {

TEST(TaskParam, NewRecordHoldsTheDefaultsInMemberOrder) {
  TaskParam p;
  EXPECT_EQ(p.operationFlags, 1);
  EXPECT_EQ(p.url, "");
  EXPECT_EQ(p.localPath, "");
  EXPECT_EQ(p.ftpUser, "anonymous");
  // The password is checked only by its length and an at sign, not by its text.
  EXPECT_EQ(p.ftpPassword.size(), 17u);
  EXPECT_NE(p.ftpPassword.find('@'), std::string::npos);
  EXPECT_EQ(p.connectionCount, 1);
  EXPECT_EQ(p.speedLimit, 0);
  EXPECT_EQ(p.connectTimeout, 20000);
  EXPECT_EQ(p.sendTimeout, 20000);
  EXPECT_EQ(p.receiveTimeout, 20000);
  EXPECT_EQ(p.stopWait, 1000);
  EXPECT_EQ(p.readBlockSize, 20480);
  EXPECT_EQ(p.uploadBlockSize, 1024);
  EXPECT_EQ(p.logCallback, nullptr);
  EXPECT_EQ(p.eventCallback, nullptr);
  EXPECT_EQ(p.remoteName, "");
  EXPECT_EQ(p.ftpTransferType, 1);
  EXPECT_EQ(p.binaryExtensions, ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm");
  EXPECT_EQ(p.proxy, "");
  EXPECT_EQ(p.referer, "");
}

TEST(Download, WithoutATaskCountsNothingAndStopsNothing) {
  Download d;
  EXPECT_FALSE(d.hasTask());
  EXPECT_EQ(d.takeRecentBytes(), 0);
  EXPECT_EQ(d.receivedBytes(), 0);
  // Stopping twice without a task must do nothing both times and leave no task behind.
  d.stopTask();
  d.stopTask();
  EXPECT_FALSE(d.hasTask());
}

}  // namespace
}  // namespace dl
