// The FTP reply reader in any split, and the pure parts of the dialogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "downlib/ftp_commands.h"
#include "downlib/ftp_reply.h"

namespace dl {
namespace {

// Feeds `bytes` in pieces cut at `cuts`; returns the reader and how many
// bytes it took.
std::pair<FtpReplyReader, size_t> feedSplit(std::string_view bytes, const std::vector<size_t>& cuts) {
  // Cuts are expected in rising order; a cut past the end stops the cutting and the rest goes in
  // one piece. The reader takes nothing once done, so taken sums to the reply's own length
  // whatever the split.
  FtpReplyReader reader;
  size_t from = 0, taken = 0;
  for (size_t cut : cuts) {
    if (cut > bytes.size()) break;
    taken += reader.feed(bytes.substr(from, cut - from));
    from = cut;
  }
  taken += reader.feed(bytes.substr(from));
  return {reader, taken};
}

struct ReplyCase {
  const char* name;
  std::string bytes;
  int code;
  std::vector<std::string> lines;
  size_t trailing;  // bytes after the reply, not taken
};

TEST(FtpReplyReader, ReadsRepliesInEverySplit) {
  // These are 5220 bytes. With "213 " in front, the line reaches the 5120-byte limit after 5116 of
  // them, so the reader yields "213 " plus 5116 x, then a second line of the other 104, counted as
  // continuation.
  const std::string longLine(kMaxFtpLineLength + 100, 'x');
  const std::vector<ReplyCase> cases = {
      {"single line", "220 ready\r\n", 220, {"220 ready"}, 0},
      {"multi-line greeting",
       "220-Welcome\r\n220-to the server\r\n220 ready\r\n",
       220,
       {"220-Welcome", "220-to the server", "220 ready"},
       0},
      {"lines between that look like codes",
       "211-Features:\r\n MDTM\r\n 211 not final (leading blank)\r\n211 End\r\n",
       211,
       {"211-Features:", " MDTM", " 211 not final (leading blank)", "211 End"},
       0},
      {"bytes after the reply stay unread", "350 Restart at 100\r\n226 next\r\n", 350, {"350 Restart at 100"}, 10},
      {"bare line feed ends a line", "200 ok\n", 200, {"200 ok"}, 0},
      {"long final line continues to its line feed",
       "213 " + longLine + "\r\n",
       213,
       {"213 " + longLine.substr(0, kMaxFtpLineLength - 4), longLine.substr(kMaxFtpLineLength - 4)},
       0},
  };
  // The cuts fall inside codes, between carriage return and line feed, and in later lines; a cut
  // past a short reply's end, such as 21 on the 11 bytes of "220 ready", leaves that reply fed
  // whole.
  const std::vector<std::vector<size_t>> splits = {{}, {1}, {3, 4}, {4, 5, 6, 7, 8, 9, 10}, {12, 13}, {21, 22, 40}};
  for (const ReplyCase& c : cases) {
    for (const auto& cuts : splits) {
      SCOPED_TRACE(std::string(c.name) + " cut at " + (cuts.empty() ? "-" : std::to_string(cuts[0])));
      auto [reader, taken] = feedSplit(c.bytes, cuts);
      ASSERT_EQ(reader.state(), FtpReplyReader::State::done);
      EXPECT_EQ(reader.code(), c.code);
      EXPECT_EQ(reader.lines(), c.lines);
      // For the 30 bytes of the REST case the reply is 20 bytes, so 10 must stay unread.
      EXPECT_EQ(taken, c.bytes.size() - c.trailing);
    }
  }
  // Byte by byte, as the control connection reads it.
  FtpReplyReader reader;
  // Seven bytes per line; the reader stays needMore up to the last line feed, so each feed takes
  // its one byte.
  const std::string greeting = "220-a\r\n220 b\r\n";
  for (size_t i = 0; i < greeting.size(); ++i) {
    EXPECT_EQ(reader.state(), FtpReplyReader::State::needMore);
    EXPECT_EQ(reader.feed(greeting.substr(i, 1)), 1u);
  }
  EXPECT_EQ(reader.code(), 220);
}

TEST(FtpReplyReader, EndOfInputEndsThePartLine) {
  struct Case {
    std::string bytes;
    FtpReplyReader::State state;
    int code;
    size_t lines;
  };
  const std::string longLine(kMaxFtpLineLength, 'y');
  // Empty input fails with no line. A final line cut off by the close still gives its code. A
  // complete non-final line and a two-byte fragment fail, each counted as one line. 5124 bytes of
  // a final line split at the 5120-byte limit leave 4 bytes that become a second line, done with
  // code 200.
  const Case cases[] = {
      {"", FtpReplyReader::State::failed, 0, 0},
      {"226 Transfer complete", FtpReplyReader::State::done, 226, 1},   // no line end before the close
      {"220-more to come\r\n", FtpReplyReader::State::failed, 0, 1},
      {"22", FtpReplyReader::State::failed, 0, 1},
      {"200 " + longLine, FtpReplyReader::State::done, 200, 2},          // cut final line, then the rest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 30));
    FtpReplyReader reader;
    reader.feed(c.bytes);
    reader.endOfInput();
    EXPECT_EQ(reader.state(), c.state);
    EXPECT_EQ(reader.code(), c.code);
    EXPECT_EQ(reader.lines().size(), c.lines);
  }
}

// A chatty server cannot grow a reply without end: too many lines, or too
// many bytes before the final line, fail the reply as soon as they are read.
TEST(FtpReplyReader, RepliesAreBoundedInLinesAndBytes) {
  // Each line stores width + 4 bytes as a continuation line, plus two bytes of line end on the
  // wire.
  auto lines = [](size_t count, size_t width) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "220-" + std::string(width, 'w') + "\r\n";
    return text;
  };
  struct Case {
    const char* name;
    std::string bytes;
    FtpReplyReader::State state;
  };
  // Sixty-three lines leave room for the final 64th, while a 64th non-final line fails before "220
  // ok" is read. Width 4092 gives two 4096-byte lines, exactly 8192 and allowed; width 4096 gives
  // 4100 + 4100 = 8200, over. The endless reply fails at its 64th line, after 64 × 66 = 4224
  // bytes.
  const Case cases[] = {
      {"63 lines then the final one", lines(kMaxFtpReplyLines - 1, 10) + "220 ok\r\n", FtpReplyReader::State::done},
      {"64 lines without a final one", lines(kMaxFtpReplyLines, 10) + "220 ok\r\n", FtpReplyReader::State::failed},
      {"continuation bytes at the limit", lines(2, kMaxFtpContinuationBytes / 2 - 4) + "220 ok\r\n",
       FtpReplyReader::State::done},
      {"continuation bytes over the limit", lines(2, kMaxFtpContinuationBytes / 2) + "220 ok\r\n",
       FtpReplyReader::State::failed},
      {"an endless multi-line reply", lines(100000, 60), FtpReplyReader::State::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FtpReplyReader reader;
    const size_t taken = reader.feed(c.bytes);
    EXPECT_EQ(reader.state(), c.state);
    if (c.state == FtpReplyReader::State::failed) {
      EXPECT_LE(reader.lines().size(), kMaxFtpReplyLines);
      EXPECT_LT(taken, c.bytes.size()) << "reading stops at the bound";
    }
  }
}

TEST(FtpAddress, LineBreaksAndZeroBytesAfterDecodingAreRefused) {
  struct Case {
    std::string url;
    std::string user;  // the task's own login
    bool safe;
  };
  // Escapes are decoded before the check, in either hex case. A carriage return, line feed or zero
  // byte in the path, user or password is refused, while %20, %25 and %41 decode to plain
  // characters. A zero byte in the task's own user is refused too.
  const Case cases[] = {
      {"ftp://h/dir/a%20b+c.zip", "", true},
      {"ftp://h/100%25.zip", "", true},
      {"ftp://h/a%0D%0ADELE%20x", "", false},
      {"ftp://h/a%0d%0aDELE%20x", "", false},
      {"ftp://h/a%0ADELE%20x", "", false},
      {"ftp://h/a%0DDELE%20x", "", false},
      {"ftp://h/a%00b", "", false},
      {"ftp://us%0D%0Aer:pw@h/a", "", false},
      {"ftp://user:p%0A@h/a", "", false},
      {"ftp://user:p%00@h/a", "", false},
      {"ftp://h/a", std::string("an\0on", 5), false},
      {"ftp://user:p%41ss@h/a", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    TaskParam p;
    if (!c.user.empty()) p.ftpUser = c.user;
    const auto url = recognizeUrl(c.url);
    ASSERT_TRUE(url);
    EXPECT_EQ(ftpAddressIsSafe(p, *url), c.safe);
  }
}

TEST(FtpPassiveReply, OnlySixNumbersInParenthesesGiveAPort) {
  struct Case {
    const char* line;
    bool usable;
    const char* address;
    int port;
  };
  // The port is the fifth number times 256 plus the sixth: 19 × 256 + 137 = 5001 and 220 × 256 +
  // 127 = 56447. Exactly six non-empty numbers from 0 to 255 must sit between parentheses, and
  // text before the opening one, as "=(", is accepted.
  const Case cases[] = {
      {"227 Entering Passive Mode (10,0,0,5,19,137).", true, "10.0.0.5", 5001},
      {"227 Entering passive mode (127,0,0,1,220,127).", true, "127.0.0.1", 56447},
      {"227 =(0,0,0,0,0,21)", true, "0.0.0.0", 21},
      {"227 Entering Passive Mode 10,0,0,5,19,137", false, "", 0},
      {"227 (10,0,0,5,19)", false, "", 0},
      {"227 (10,0,0,5,19,137,1)", false, "", 0},
      {"227 (10,0,0,5,19,256)", false, "", 0},
      {"227 (10,0,0,5,19,-1)", false, "", 0},
      {"227 (10,0,0,5,19,)", false, "", 0},
      {"227 (10,0,0,5,19,137", false, "", 0},
      {"227 (a,b,c,d,e,f)", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<FtpPassiveAddress> a = parsePassiveReply(c.line);
    ASSERT_EQ(a.has_value(), c.usable);
    if (a) {
      EXPECT_EQ(a->address, c.address);
      EXPECT_EQ(a->port, c.port);
    }
  }
}

TEST(FtpExtendedPassiveReply, ThreeDelimitersAPortAndTheDelimiter) {
  // Any character serves as delimiter when used three times before the port and once after it. The
  // address field must be empty, the port digits only, from 1 to 65535, and the closing
  // parenthesis present.
  const struct {
    const char* line;
    int port;  // none usable when 0
  } cases[] = {
      {"229 Entering Extended Passive Mode (|||6446|)", 6446},
      {"229 (!!!1!)", 1},
      {"229 ok (|||65535|).", 65535},
      {"229 (|||65536|)", 0},
      {"229 (|||0|)", 0},
      {"229 (|||6446|", 0},
      {"229 (||6446|)", 0},
      {"229 (|2|::1|6446|)", 0},
      {"229 (111222|)", 0},
      {"229 (   6446 )", 0},
      {"229 (|||64a6|)", 0},
      {"229 (|||-1|)", 0},
      {"229 (||||)", 0},
      {"229 Entering Extended Passive Mode", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parseExtendedPassiveReply(c.line).value_or(0), c.port);
  }
}

TEST(FtpCommands, ExtendedPortNamesTheFamily) {
  EXPECT_EQ(extendedPortCommand("::1", 6446), "EPRT |2|::1|6446|");
  EXPECT_EQ(extendedPortCommand("2001:db8::5", 21), "EPRT |2|2001:db8::5|21|");
  EXPECT_EQ(extendedPortCommand("127.0.0.1", 5001), "EPRT |1|127.0.0.1|5001|");
}

TEST(FtpCommands, PortSizeAndResume) {
  // The port splits into high and low bytes: 5001 = 19 × 256 + 137 and 255 = 0 × 256 + 255.
  EXPECT_EQ(portCommand("192.168.1.20", 5001), "PORT 192,168,1,20,19,137");
  EXPECT_EQ(portCommand("127.0.0.1", 255), "PORT 127,0,0,1,0,255");

  // SIZE needs code 213, any one character, then digits only; nothing after the blank, or a
  // trailing letter, gives no size.
  EXPECT_EQ(parseSizeReply("213 104857600"), 104857600);
  EXPECT_EQ(parseSizeReply("213 0"), 0);
  EXPECT_EQ(parseSizeReply("213-12"), 12);  // any one character after the code
  EXPECT_FALSE(parseSizeReply("213 "));
  EXPECT_FALSE(parseSizeReply("213 12x"));
  EXPECT_FALSE(parseSizeReply("550 12"));

  // A 350 alone is not enough: the two accepted texts mention restart, in either letter case, and
  // the refused one does not.
  EXPECT_TRUE(ftpResumeSupported(350, "350 Restarting at 100."));
  EXPECT_TRUE(ftpResumeSupported(350, "350 restart position accepted (100)."));
  EXPECT_FALSE(ftpResumeSupported(350, "350 Position set to 100."));
  EXPECT_FALSE(ftpResumeSupported(502, "502 Restart not implemented."));
}

TEST(FtpCommands, TransferTypeFromTheMemberAndTheExtensionList) {
  const std::string list = ".exe|.rar|.zip|.gif|.jpg|.mp3|.rm";
  struct Case {
    int type;
    const char* path;
    bool binary;
  };
  // Type 1 gives binary and type 2 text whatever the name. Type 3 looks up the last part's
  // extension in the list, and a last part without a dot, as README under pub.d, is expected
  // binary.
  const Case cases[] = {
      {1, "/a.txt", true},        {2, "/a.zip", false},          {3, "/pub/a.zip", true},
      {3, "/pub/readme.txt", false}, {3, "/pub.d/README", true}, {3, "/a.tar.gz", false},
      {3, "/x.r", true},  // ".r" occurs in ".rar": anywhere in the list counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ftpBinaryTransfer(c.type, list, c.path), c.binary);
  }
}

TEST(FtpCommands, LoginFromTheAddressBeforeTheTask) {
  TaskParam p;
  p.ftpUser = "member";
  p.ftpPassword = "secret";
  FtpLogin l = ftpLogin(p, "host:2121");
  EXPECT_EQ(l.user, "member");
  EXPECT_EQ(l.password, "secret");
  // The user ends at the first colon and the host begins after the last @, so the password keeps
  // both characters.
  l = ftpLogin(p, "bob:pa:ss@word@host:2121");
  EXPECT_EQ(l.user, "bob");
  EXPECT_EQ(l.password, "pa:ss@word");
  // Escapes in the password are decoded: %40 to @ and %3A to a colon.
  l = ftpLogin(p, "t4:p%40ss%3Aw@host");
  EXPECT_EQ(l.user, "t4");
  EXPECT_EQ(l.password, "p@ss:w");
  // A user from the address replaces the task's login wholly: its password stays empty rather than
  // taking the task's.
  l = ftpLogin(p, "alice@host");
  EXPECT_EQ(l.user, "alice");
  EXPECT_EQ(l.password, "");
  p.ftpUser.clear();
  p.ftpPassword.clear();
  l = ftpLogin(p, "host");
  EXPECT_EQ(l.user, "anonymous");
  EXPECT_EQ(l.password, std::string(kAnonymousFtpPassword));
}

}  // namespace
}  // namespace dl
