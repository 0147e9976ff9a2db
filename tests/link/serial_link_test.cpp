/*
 * Checks the serial link in two layers. The pure functions come first: a 16-bit baud field becomes
 * a rate, and the rate gives the timeouts, the inter-frame silence and the termios flags, compared
 * with worked values. The life-cycle tests then open pseudo-terminals supplied by PtyPeer, so no
 * serial hardware is needed. They take a link through opening, refusal, closing and reopening, and
 * finish with the DDM_ functions, which act on the one object returned by Link().
 */
#include "link/serial_link.h"

#include <dirent.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/pty_peer.h"

namespace ostrevia {
namespace {

using test::PtyPeer;

// The field has 16 bits, so 115200 arrives as its remainder: 115200 - 65536 = 49664. A value
// outside the listed rates, such as 0, 300 or 14400, also yields 115200 instead of an error.
TEST(SerialLinkSettings, BaudFieldSelectsTheRate) {
  const struct {
    uint16_t field;
    uint32_t rate;
  } cases[] = {{1200, 1200},   {2400, 2400},   {4800, 4800},   {9600, 9600},     {19200, 19200},
               {38400, 38400}, {57600, 57600}, {49664, 115200}, {0, 115200},     {300, 115200},
               {14400, 115200}, {65535, 115200}};
  for (const auto& c : cases) EXPECT_EQ(EffectiveBaud(c.field), c.rate) << c.field;
}

// Each constant is written as a part set by the rate plus the 150 ms passed in. The gap halves as
// the rate doubles, from 640 at 1200 down to 20 at 38400, and stays there.
TEST(SerialLinkSettings, TimeoutRowsByBaud) {
  const struct {
    uint32_t baud;
    ReadTimeouts row;
  } cases[] = {{1200, {640, 32, 48 + 150, 8}}, {2400, {320, 16, 24 + 150, 3}}, {4800, {160, 8, 12 + 150, 2}},
               {9600, {80, 4, 6 + 150, 1}},    {19200, {40, 3, 3 + 150, 1}},   {38400, {20, 2, 2 + 150, 1}},
               {57600, {20, 2, 2 + 150, 1}},   {115200, {20, 2, 2 + 150, 1}}};
  for (const auto& c : cases) {
    const ReadTimeouts t = TimeoutsFor(c.baud, 150);
    EXPECT_EQ(t.gapMs, c.row.gapMs) << c.baud;
    EXPECT_EQ(t.perByteMs, c.row.perByteMs) << c.baud;
    EXPECT_EQ(t.constantMs, c.row.constantMs) << c.baud;
    EXPECT_EQ(t.guardMs, c.row.guardMs) << c.baud;
  }
}

// The sum saturates: 48 + 40000 becomes 32767, while 2 + 32765 reaches that limit exactly. A
// negative setting adds nothing, so -20 at 9600 baud leaves the 6 ms of the rate.
TEST(SerialLinkSettings, TimeoutSettingKeepsTheConstantPartAPositive16BitValue) {
  EXPECT_EQ(TimeoutsFor(1200, 40000).constantMs, 32767);
  EXPECT_EQ(TimeoutsFor(115200, 32765).constantMs, 32767);
  EXPECT_EQ(TimeoutsFor(9600, -20).constantMs, 6);
}

TEST(SerialLinkSettings, ReadBudgetOfTheLongestRegisterRead) {
  // A 125-word read at 9600 baud awaits 8 echo + 255 reply bytes: 4 x 263 + 6 + 150, plus the 50 ms
  // given to the reply to arrive.
  EXPECT_EQ(ReadBudgetMs(TimeoutsFor(EffectiveBaud(9600), 150), 263), 4 * 263 + 6 + 150 + 50);
  EXPECT_EQ(ReadBudgetMs(TimeoutsFor(EffectiveBaud(49664), 150), 263), 2 * 263 + 2 + 150 + 50);
}

// A character is 11 bits, so 9600 baud gives 38.5 / 9600 s = 4010.4 us, rounded up to 4011. At
// 38400 the same sum would give about 1003 us, but rates above 19200 hold a fixed 1750 us.
TEST(SerialLinkSettings, InterFrameSilenceIsThreeAndAHalfCharacters) {
  EXPECT_EQ(InterFrameSilence(1200).count(), 32084);  // 38.5 bit times, rounded up
  EXPECT_EQ(InterFrameSilence(9600).count(), 4011);
  EXPECT_EQ(InterFrameSilence(19200).count(), 2006);
  EXPECT_EQ(InterFrameSilence(38400).count(), 1750);
  EXPECT_EQ(InterFrameSilence(115200).count(), 1750);
}

// Either choice keeps the character at 11 bits: start, 8 data and 2 stop bits without parity, or
// start, 8 data, parity and 1 stop bit with it.
TEST(SerialLinkSettings, ChoosingAParitySetsTheStopBits) {
  EXPECT_EQ(StopBitsForParity(0), 2);
  EXPECT_EQ(StopBitsForParity(1), 1);
  EXPECT_EQ(StopBitsForParity(2), 1);
}

TEST(SerialLinkTermios, ParityAndStopBitsMapOntoTheFrameFlags) {
  // Parity 0 is none, 1 odd and 2 even. In each row set and clear together cover the three flags,
  // so a row also proves what must be off.
  const struct {
    int32_t parity, stopBits;
    tcflag_t set, clear;
  } cases[] = {
      {0, 1, 0, PARENB | PARODD | CSTOPB},
      {0, 2, CSTOPB, PARENB | PARODD},
      {1, 1, PARENB | PARODD, CSTOPB},
      {2, 1, PARENB, PARODD | CSTOPB},
      {2, 2, PARENB | CSTOPB, PARODD},
  };
  termios current{};
  current.c_cflag = PARENB | PARODD | CSTOPB | CRTSCTS | CS7 | HUPCL;  // everything a former user left set
  current.c_iflag = IXON | IXOFF | INPCK | ICRNL | ISTRIP;
  current.c_lflag = ICANON | ECHO | ISIG;
  current.c_oflag = OPOST | ONLCR;
  for (const auto& c : cases) {
    termios t{};
    ASSERT_TRUE(BuildLineTermios(current, 19200, LineSettings{c.parity, c.stopBits, 150}, &t));
    SCOPED_TRACE("parity " + std::to_string(c.parity) + " stop bits " + std::to_string(c.stopBits));
    EXPECT_EQ(t.c_cflag & c.set, c.set);
    EXPECT_EQ(t.c_cflag & c.clear, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
    // Left on, these would damage binary frames: ICRNL turns 0x0D into 0x0A, ISTRIP drops the top
    // bit and IXON consumes 0x11 and 0x13.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B19200));
  }
}

TEST(SerialLinkTermios, RefusesSettingsItCannotExpress) {
  termios t{};
  EXPECT_FALSE(BuildLineTermios(termios{}, 19200, LineSettings{3, 1, 150}, &t));
  EXPECT_FALSE(BuildLineTermios(termios{}, 19200, LineSettings{0, 3, 150}, &t));
  EXPECT_FALSE(BuildLineTermios(termios{}, 14400, LineSettings{}, &t));
}

// The directory iterator holds a descriptor of its own, which is counted too. The result is
// therefore only meaningful as a difference between two calls, where the extra one cancels out.
size_t OpenDescriptors() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) (void)entry, ++count;
  return count;
}

TEST(SerialLinkLifeCycle, OpensAPseudoTerminalAndClosesIt) {
  PtyPeer peer;
  SerialLink link;
  EXPECT_FALSE(link.IsOpen());
  ASSERT_TRUE(link.OpenDriverPath(peer.SlavePath(), 49664)) << link.OpenError();
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(link.Baud(), 115200u);
  EXPECT_EQ(link.Direction(), DirectionControl::None);  // a pseudo-terminal has no modem lines
  link.CloseDriver();
  EXPECT_FALSE(link.IsOpen());
  link.CloseDriver();  // on a closed link only clears the flag
  EXPECT_FALSE(link.IsOpen());
  // The port was released: it opens again.
  EXPECT_TRUE(link.OpenDriverPath(peer.SlavePath(), 9600)) << link.OpenError();
}

TEST(SerialLinkLifeCycle, FailedOpeningsLeaveNothingOpen) {
  PtyPeer peer;
  SerialLink holder;  // another program of ours holding the port
  PtyPeer heldPeer;
  ASSERT_TRUE(holder.OpenDriverPath(heldPeer.SlavePath(), 9600));
  const std::string regularFile = ::testing::TempDir() + "/not-a-port";
  std::fclose(std::fopen(regularFile.c_str(), "w"));

  const struct {
    const char* name;
    std::string path;
    int32_t parity;
  } cases[] = {
      {"missing", "/dev/ostrevia-no-such-port", 0},
      {"held by another link", heldPeer.SlavePath(), 0},
      {"not a terminal", regularFile, 0},
      {"parity a pseudo-terminal cannot take", peer.SlavePath(), 1},
  };
  for (const auto& c : cases) {
    SerialLink link;
    link.line.Parity = c.parity;
    const size_t before = OpenDescriptors();
    // The two entries report failure in opposite senses: OpenPath returns 1, OpenDriverPath false.
    // Both run before the descriptor count is compared, so a leak in either is caught.
    EXPECT_EQ(link.OpenPath(c.path, 9600), 1) << c.name;
    EXPECT_FALSE(link.OpenDriverPath(c.path, 9600)) << c.name;
    EXPECT_FALSE(link.IsOpen()) << c.name;
    EXPECT_FALSE(link.OpenError().empty()) << c.name;
    EXPECT_EQ(OpenDescriptors(), before) << c.name;
    link.CloseDriver();
    EXPECT_FALSE(link.IsOpen()) << c.name;
  }
  EXPECT_TRUE(holder.IsOpen());
}

TEST(SerialLinkLifeCycle, ALockTakenByAnotherProcessMakesThePortBusy) {
  PtyPeer peer;
  // A flock belongs to the open file description, so this second open in the same process
  // conflicts with the link just as another program's would.
  const int other = ::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  SerialLink link;
  EXPECT_FALSE(link.OpenDriverPath(peer.SlavePath(), 9600));
  ::close(other);
  EXPECT_TRUE(link.OpenDriverPath(peer.SlavePath(), 9600)) << link.OpenError();
}

TEST(SerialLinkLifeCycle, PortNumbersGoThroughTheResolver) {
  PtyPeer peer;
  SerialLink link;
  std::vector<unsigned> asked;
  link.SetPortResolver([&](unsigned port) -> std::optional<std::string> {
    asked.push_back(port);
    if (port == 7) return peer.SlavePath();
    return std::nullopt;
  });
  EXPECT_FALSE(link.OpenDriver(3, 9600));
  EXPECT_NE(link.OpenError().find("COM3"), std::string::npos);
  EXPECT_TRUE(link.OpenDriver(7, 19200)) << link.OpenError();
  EXPECT_EQ(link.Params().port, 7);
  EXPECT_EQ(link.Params().baud, 19200);
  EXPECT_EQ(link.DevicePath(), peer.SlavePath());
  EXPECT_EQ(asked, (std::vector<unsigned>{3, 7}));
}

TEST(SerialLinkLifeCycle, LineSettingsTakeEffectAtTheNextOpening) {
  PtyPeer peer;
  SerialLink link;
  link.line.Timeout = 150;
  link.line.StopBits = 1;
  ASSERT_TRUE(link.OpenDriverPath(peer.SlavePath(), 9600));
  link.line.Timeout = 1000;
  link.line.Parity = 2;
  // The opened link works from the values taken at opening: 6 + 150 ms at 9600 baud, despite the
  // 1000 set since.
  EXPECT_EQ(link.Timeouts().constantMs, 6 + 150);
  EXPECT_EQ(link.OpenedLine().Parity, 0);
  // A pseudo-terminal would refuse the pending parity, so it is withdrawn before the reopening.
  link.line.Parity = 0;
  link.line.StopBits = 2;
  link.CloseDriver();
  ASSERT_TRUE(link.OpenDriverPath(peer.SlavePath(), 9600)) << link.OpenError();
  EXPECT_EQ(link.Timeouts().constantMs, 6 + 1000);
  EXPECT_EQ(link.OpenedLine().StopBits, 2);
}

TEST(SerialLinkLifeCycle, TheProgramLinkAnswersThroughItsEntries) {
  PtyPeer peer;
  Link().SetPortResolver([&](unsigned) { return std::optional<std::string>(peer.SlavePath()); });
  DDM_CloseDriver();
  EXPECT_FALSE(DDM_IfDriverExist());
  EXPECT_TRUE(DDM_OpenDriver(1, 9600)) << Link().OpenError();
  EXPECT_TRUE(DDM_IfDriverExist());
  DDM_CloseDriver();
  EXPECT_FALSE(DDM_IfDriverExist());
  // The lambda refers to the local peer, so it must be removed before the test returns. Without a
  // resolver a port number cannot be opened.
  Link().SetPortResolver(nullptr);
  EXPECT_FALSE(DDM_OpenDriver(1, 9600));
  EXPECT_FALSE(DDM_IfDriverExist());
}

}  // namespace
}  // namespace ostrevia
