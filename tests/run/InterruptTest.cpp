#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "RunSupport.h"

using namespace runtest;

namespace {

// SIGINT in the middle of a long sweep ends the program at once; result.txt keeps every report
// completed before it and no piece of the one under way.
TEST(Interrupt, DuringRunLeavesOnlyCompleteReports) {
  TRunDirectory dir;
  const auto param = ParamFile("0.0", "3.0", "0.1", 100 * 32400, 1000, 0, 1, 50);
  bool reported = false;
  const pid_t pid = StartAndAwait(dir, param, "\n  --", reported);
  ASSERT_GT(pid, 0);
  kill(pid, SIGINT);
  const int status = WaitForExit(pid);
  ASSERT_TRUE(reported) << "ended before its first progress report";
  ASSERT_NE(status, -1) << "still running after SIGINT";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "wait status " << status;
  EXPECT_GE(ExpectCompleteReports(ReadFile(dir.Dir() / "result.txt")), 1);
}

// A pseudo-terminal whose slave side becomes the program's standard input. The test keeps the
// slave open to read its settings.
class TTerminal {
 public:
  TTerminal() {
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return;
    Slave = open(ptsname(Master), O_RDWR | O_NOCTTY);
  }
  ~TTerminal() {
    if (Slave >= 0) close(Slave);
    if (Master >= 0) close(Master);
  }
  TTerminal(const TTerminal&) = delete;
  TTerminal& operator=(const TTerminal&) = delete;

  bool IsOpen() const { return Slave >= 0; }
  int GetSlave() const { return Slave; }
  termios Settings() const {
    termios t{};
    tcgetattr(Slave, &t);
    return t;
  }
  bool IsRaw() const { return (Settings().c_lflag & (ICANON | ECHO)) == 0; }
  bool Type(const std::string& keys) const {
    return write(Master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
  // What is left unread on the terminal's input.
  std::string Pending() const {
    termios t = Settings();
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(Slave, TCSANOW, &t);
    char buffer[64];
    const ssize_t n = read(Slave, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }

 private:
  int Master = -1;
  int Slave = -1;
};

void ExpectSameSettings(const termios& actual, const termios& expected) {
  EXPECT_EQ(actual.c_iflag, expected.c_iflag);
  EXPECT_EQ(actual.c_oflag, expected.c_oflag);
  EXPECT_EQ(actual.c_cflag, expected.c_cflag);
  EXPECT_EQ(actual.c_lflag, expected.c_lflag);
  EXPECT_EQ(actual.c_cc[VMIN], expected.c_cc[VMIN]);
  EXPECT_EQ(actual.c_cc[VTIME], expected.c_cc[VTIME]);
}

struct TKeyWaitCase {
  const char* Name;
  int Signal;  // 0: a key is struck instead
};

void PrintTo(const TKeyWaitCase& c, std::ostream* os) {
  *os << c.Name;
}

class KeyWaitOnTerminal : public testing::TestWithParam<TKeyWaitCase> {};

// The prompt waits with echo and line editing off; a single key without Enter ends it and leaves
// what was typed after it, and an interrupt ends the program. Either way the terminal gets its
// settings back.
TEST_P(KeyWaitOnTerminal, RawWhileWaitingAndRestoredAfterwards) {
  const TKeyWaitCase& c = GetParam();
  TTerminal terminal;
  ASSERT_TRUE(terminal.IsOpen()) << "no pseudo-terminal";
  const termios before = terminal.Settings();
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  ASSERT_NE(before.c_lflag & ICANON, 0u);

  TRunDirectory dir;
  const auto noPoint = ParamFile("2", "1", "0.1", 32400, 20, 0, 250, 2);
  const pid_t pid = dir.Start(noPoint.c_str(), terminal.GetSlave());
  ASSERT_GT(pid, 0);
  const bool waiting =
      WaitUntil([&] {
        return Contains(dir.Dir() / "stdout.txt", "strike any key to exit") || HasEnded(pid);
      }) &&
      !HasEnded(pid);
  // The terminal turns raw right after the prompt.
  const bool raw = waiting && WaitUntil([&] { return terminal.IsRaw(); }, std::chrono::seconds{10});
  if (c.Signal != 0) {
    kill(pid, c.Signal);
  } else {
    terminal.Type("kq");
  }
  const int status = WaitForExit(pid);
  ASSERT_TRUE(waiting) << "no prompt, or ended without waiting";
  EXPECT_TRUE(raw) << "echo or line editing still on during the wait";
  ASSERT_NE(status, -1) << "still waiting";
  if (c.Signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << "wait status " << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  }
  ExpectSameSettings(terminal.Settings(), before);
  if (c.Signal == 0) {
    EXPECT_EQ(terminal.Pending(), "q");
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, KeyWaitOnTerminal,
                         testing::Values(TKeyWaitCase{"Key", 0}, TKeyWaitCase{"Sigint", SIGINT},
                                         TKeyWaitCase{"Sigquit", SIGQUIT},
                                         TKeyWaitCase{"Sigterm", SIGTERM},
                                         TKeyWaitCase{"Sighup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Without a terminal exactly one byte is taken from standard input; the rest stays for whoever
// reads next.
TEST(KeyWait, TakesOneByteFromAFile) {
  TRunDirectory dir;
  WriteFile(dir.Dir() / "input.txt", "xy\n");
  const int input = open((dir.Dir() / "input.txt").c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  const auto noPoint = ParamFile("2", "1", "0.1", 32400, 20, 0, 250, 2);
  const pid_t pid = dir.Start(noPoint.c_str(), input);
  ASSERT_GT(pid, 0);
  const int status = WaitForExit(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(lseek(input, 0, SEEK_CUR), 1);
  close(input);
}

}  // namespace
