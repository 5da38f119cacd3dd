// MMS downloads end to end: a fake server on port 1755 serves an ASF file
// that ffmpeg made (WMV2 video and WMA audio, several streams of different
// bitrates); the download is its header followed by every packet at its
// packet length, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "downlib/asf_header.h"
#include "downlib/mms_command.h"
#include "tests/support/engine_harness.h"
#include "tests/support/mms_server.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using testsupport::AsfFile;
using testsupport::FakeMmsServer;
using testsupport::TaskRecorder;

// The test file, made by ffmpeg when the suite is built.
const AsfFile& asfFile() {
  static const AsfFile file = [] {
    const std::optional<AsfFile> f = testsupport::splitAsfFile(testsupport::readWhole(MUXBRISK_TEST_ASF));
    return f ? *f : AsfFile();
  }();
  return file;
}

std::string expectedDownload(const AsfFile& f) {
  std::string all = f.header;
  for (const std::string& p : f.packets) all += p;
  return all;
}

class MmsDownloadTest : public testsupport::EngineSuite {
 protected:
  MmsDownloadTest() : EngineSuite("mms") {}

  void SetUp() override {
    ASSERT_GT(asfFile().packets.size(), 40u) << "no usable test file at " << MUXBRISK_TEST_ASF;
    EngineSuite::SetUp();
  }

  TaskParam param(const std::string& url, int connections) {
    TaskParam p = testsupport::engineTask(url, dir_.path(), connections, recorder_);
    p.retryCount = 2;
    p.retryWaitMs = 100;
    p.receiveTimeout = 10000;
    return p;
  }

  // Runs one task on a Download of its own, reporting to `recorder`, to its
  // end; true when it completed.
  bool run(TaskRecorder& recorder, const TaskParam& p) {
    Download download;
    EXPECT_TRUE(download.startTask(testsupport::reportingTo(recorder, p)));
    EXPECT_TRUE(recorder.waitForEnd());
    return recorder.endComplete == 1;
  }
};

TEST_F(MmsDownloadTest, HeaderAndEveryPacketWithOneAndFiveConnections) {
  const std::string expected = expectedDownload(asfFile());
  struct Case {
    int connections;
    const char* url;  // the port written in the address is not used
  };
  for (const Case& c : {Case{1, "mms://127.0.0.1:8080/media/x.asf"}, Case{5, "MMST://127.0.0.1/media/x.asf"}}) {
    SCOPED_TRACE(c.connections);
    TaskRecorder recorder;
    FakeMmsServer::Options o;
    o.packetDelayMs = 3;  // slow enough that every connection gets its segment
    FakeMmsServer server(asfFile(), o);
    ASSERT_TRUE(server.listening());
    fs::remove(dir_.path() / "x.asf");
    ASSERT_TRUE(run(recorder, param(c.url, c.connections))) << recorder.dump();
    EXPECT_TRUE(testsupport::readWhole(dir_.path() / "x.asf") == expected);
    for (const std::string& path : server.paths()) EXPECT_EQ(path, "/media/x.asf");
    // One session asked from the first packet; the later ones, which may
    // reach the server before it does, asked for packets inside the file.
    std::vector<uint32_t> starts = server.starts();
    std::sort(starts.begin(), starts.end());
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(std::count(starts.begin(), starts.end(), 0u), 1);
    EXPECT_LT(starts.back(), asfFile().packets.size());
    EXPECT_EQ(starts.size() >= 2, c.connections == 5) << recorder.dump();
    EXPECT_EQ(recorder.levelOf("连接 [127.0.0.1:1755]成功"), 3);
    EXPECT_EQ(recorder.levelOf("发送初始化连接消息"), 1);
    EXPECT_EQ(recorder.levelOf("初始化成功"), 2);
    EXPECT_EQ(recorder.levelOf("创建会话成功"), 2);
    EXPECT_EQ(recorder.levelOf("请求媒体文件 /media/x.asf"), 3);
    EXPECT_EQ(recorder.levelOf("请求媒体文件成功"), 2);
    EXPECT_EQ(recorder.levelOf("请求媒体头成功"), 2);
    EXPECT_EQ(recorder.levelOf("开始解析ASF文件头"), 2);
    EXPECT_EQ(recorder.levelOf("请求 0 及以后的数据包"), 3);
    const std::string sizes = "文件长度 " + std::to_string(expected.size()) + " 字节，头长度 " +
                              std::to_string(asfFile().header.size()) + " 字节；数据包长度 " +
                              std::to_string(asfFile().packetLength) + " 字节；总共 " +
                              std::to_string(asfFile().packets.size()) + " 个数据包";
    EXPECT_EQ(recorder.levelOf(sizes), 2) << recorder.dump();
  }
}

TEST_F(MmsDownloadTest, AnIpv6AddressAndAProxyThatMmsDoesNotUse) {
  FakeMmsServer::Options o;
  o.address = "::1";
  FakeMmsServer server(asfFile(), o);
  ASSERT_TRUE(server.listening());
  TaskParam p = param("mms://[::1]/media/x.asf", 1);
  p.proxy = "127.0.0.1:9";
  ASSERT_TRUE(run(recorder_, p)) << recorder_.dump();
  EXPECT_TRUE(testsupport::readWhole(dir_.path() / "x.asf") == expectedDownload(asfFile()));
  EXPECT_EQ(recorder_.levelOf("连接 [[::1]:1755]成功"), 3) << recorder_.dump();
  EXPECT_EQ(recorder_.countExact("代理服务器只用于 HTTP, MMS 直接连接服务器"), 1);
  EXPECT_EQ(recorder_.levelOf("代理服务器只用于 HTTP, MMS 直接连接服务器"), 1);
}

TEST_F(MmsDownloadTest, KeepAliveInTheDataAndShortPacketsPaddedWithZeros) {
  int padded = 0;
  for (const std::string& p : asfFile().packets) padded += p.back() == '\0' ? 1 : 0;
  ASSERT_GT(padded, 0) << "no packet would be sent short";
  FakeMmsServer::Options o;
  o.keepAliveBeforePacket = static_cast<int>(asfFile().packets.size() / 2);
  o.trimPackets = true;
  o.headerPieces = 1;
  FakeMmsServer server(asfFile(), o);
  ASSERT_TRUE(server.listening());
  ASSERT_TRUE(run(recorder_, param("mms://127.0.0.1/x.asf", 1))) << recorder_.dump();
  EXPECT_TRUE(testsupport::readWhole(dir_.path() / "x.asf") == expectedDownload(asfFile()));
  EXPECT_EQ(recorder_.levelOf("收到命令27"), 2);
  // The server reads the answer after it has sent the rest.
  for (int i = 0; i < 500 && server.count(0x1B) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(server.count(0x1B), 1);
}

TEST_F(MmsDownloadTest, AFileOfFewPacketsTakesOneConnection) {
  AsfFile small = asfFile();
  small.packets.resize(8);
  // The header's Data object and file properties still speak of the whole
  // file; the session goes by the packet count the server announces.
  FakeMmsServer server(small, {});
  ASSERT_TRUE(server.listening());
  ASSERT_TRUE(run(recorder_, param("mms://127.0.0.1/x.asf", 5))) << recorder_.dump();
  EXPECT_TRUE(testsupport::readWhole(dir_.path() / "x.asf") == expectedDownload(small));
  EXPECT_EQ(server.starts().size(), 1u);
}

// The test file with a Stream Bitrate Properties object added after the
// file properties (ffmpeg writes none): streams 1 and 2 are video at 240000
// and 80000 bits per second, 3 and 4 audio at 32000 and 64000.
AsfFile withBitrates(const AsfFile& f) {
  std::string records;
  putLe16(records, 4);
  for (auto [number, rate] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 240000}, {2, 80000}, {3, 32000}, {4, 64000}}) {
    putLe16(records, number);
    putLe32(records, rate);
  }
  std::string object = asfGuid(AsfObject::streamBitrateProperties);
  putLe32(object, static_cast<uint32_t>(24 + records.size()));
  putLe32(object, 0);
  object += records;
  AsfFile out = f;
  const size_t fileProperties = 30;
  const size_t after = fileProperties + readLe32(f.header, fileProperties + 16);
  out.header.insert(after, object);
  std::string size, count;
  putLe32(size, readLe32(f.header, 16) + static_cast<uint32_t>(object.size()));
  putLe32(count, readLe32(f.header, 24) + 1);
  out.header.replace(16, 4, size);
  out.header.replace(24, 4, count);
  return out;
}

TEST_F(MmsDownloadTest, StreamsChosenByTheBandwidthAndTheOthersBitratesCleared) {
  const AsfFile file = withBitrates(asfFile());
  FakeMmsServer::Options o;
  o.bandwidth = 200000;  // 64000 for the better audio stream leaves room for the 80000 video stream only
  FakeMmsServer server(file, o);
  ASSERT_TRUE(server.listening());
  ASSERT_TRUE(run(recorder_, param("mms://127.0.0.1/x.asf", 1))) << recorder_.dump();

  const std::vector<FakeMmsServer::Selection> selections = server.selections();
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].arg1, 4u);
  EXPECT_EQ(selections[0].arg2, 1u * 65536 + 0xFFFF);  // the first stream, always on
  const std::string body = std::string("\0\0", 2) + std::string("\xFF\xFF\x02\0\0\0", 6) +
                           std::string("\xFF\xFF\x03\0\x02\0", 6) + std::string("\xFF\xFF\x04\0\0\0", 6) +
                           std::string(6, '\0');
  EXPECT_EQ(selections[0].body, body);

  // The file keeps the header with the record of the stream switched off
  // (stream 3) cleared, and every packet.
  AsfFile expected = file;
  const size_t record = expected.header.find(asfGuid(AsfObject::streamBitrateProperties)) + 26 + 2 * 6;
  ASSERT_EQ(readLe16(expected.header, record), 3u);
  expected.header.replace(record, 6, 6, '\0');
  EXPECT_TRUE(testsupport::readWhole(dir_.path() / "x.asf") == expectedDownload(expected));
}

// A packet the server never sent leaves a hole: it keeps its place as
// zeros, but the task does not call the file complete.
TEST_F(MmsDownloadTest, ASkippedPacketLeavesTheFileIncomplete) {
  FakeMmsServer::Options o;
  o.skipPacket = 7;
  FakeMmsServer server(asfFile(), o);
  ASSERT_TRUE(server.listening());
  EXPECT_FALSE(run(recorder_, param("mms://127.0.0.1/skip.asf", 1))) << recorder_.dump();
  EXPECT_EQ(recorder_.levelOf("服务器跳过了第7至7个数据包, 文件不完整"), 3) << recorder_.dump();
}

}  // namespace
}  // namespace dl
