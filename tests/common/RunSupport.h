#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the real ldpcsim executable in a fresh temporary directory.
namespace runtest {

struct TRun {
  int Status = -1;
  std::string Stdout;
  std::string Stderr;
  bool HasResult = false;
  std::string Result;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A param.dat with the eight lines in order, each ended by a line feed.
inline std::string ParamFile(const std::string& low, const std::string& high,
                             const std::string& step, long volume, long maxBlockErr, long kst,
                             long showStep, long iter) {
  std::ostringstream s;
  s << "EbN0_low=" << low << "\nEbN0_high=" << high << "\nEbN0_step=" << step
    << "\nvolume=" << volume << "\nmaxBlockErr=" << maxBlockErr << "\nkst=" << kst
    << "\nshowStep=" << showStep << "\niter=" << iter << "\n";
  return s.str();
}

class TRunDirectory {
 public:
  TRunDirectory() {
    char pattern[] = "/tmp/ldpcsim-run-XXXXXX";
    Path = mkdtemp(pattern);
  }
  ~TRunDirectory() { std::filesystem::remove_all(Path); }
  const std::filesystem::path& Dir() const { return Path; }

  // `param` is written as param.dat unless null; `prefix` wraps the command (e.g. a ulimit);
  // `input` and `output` are the shell redirections of standard input and of the two outputs;
  // `arguments` follow the program's name.
  TRun Run(const char* param, const std::string& prefix = "",
           const std::string& input = "< /dev/null",
           const std::string& output = "> stdout.txt 2> stderr.txt",
           const std::string& arguments = "") const {
    if (param) WriteFile(Path / "param.dat", param);
    const std::string command = "cd '" + Path.string() + "' && " + prefix + "'" + LDPCSIM_BINARY +
                                "' " + arguments + " " + input + " " + output;
    TRun run;
    const int raw = std::system(command.c_str());
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Stdout = ReadFile(Path / "stdout.txt");
    run.Stderr = ReadFile(Path / "stderr.txt");
    run.HasResult = std::filesystem::is_regular_file(Path / "result.txt");
    if (run.HasResult) run.Result = ReadFile(Path / "result.txt");
    return run;
  }

  // Starts the executable without waiting for it and returns its process id: standard input
  // from `inputFd`, standard output to `outputFd` (stdout.txt when negative), standard error to
  // stderr.txt, every signal unblocked and at its default action whatever the caller set, no
  // core dump. `param` as for Run.
  pid_t Start(const char* param, int inputFd, int outputFd = -1) const {
    if (param) WriteFile(Path / "param.dat", param);
    const std::string dir = Path.string();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(s, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (chdir(dir.c_str()) != 0 || dup2(inputFd, STDIN_FILENO) < 0) _exit(127);
    const int out =
        outputFd >= 0 ? outputFd : open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
      _exit(127);
    execl(LDPCSIM_BINARY, LDPCSIM_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }

 private:
  std::filesystem::path Path;
};

using TSteadyClock = std::chrono::steady_clock;

// Sanitizer builds decode a block many times slower.
constexpr std::chrono::seconds kPatience{120};

template <class Condition>
bool WaitUntil(Condition&& condition, std::chrono::seconds patience = kPatience) {
  const auto deadline = TSteadyClock::now() + patience;
  while (!condition()) {
    if (TSteadyClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Whether `pid` has ended, leaving it to be waited for.
inline bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// The wait status of `pid`, or -1 when it does not end in time (it is then killed).
inline int WaitForExit(pid_t pid) {
  int status = 0;
  if (WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) return status;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

inline bool Contains(const std::filesystem::path& path, const std::string& text) {
  return ReadFile(path).find(text) != std::string::npos;
}

// Starts the executable on `param` with standard input from /dev/null and waits until its
// result.txt holds `text`. Returns its process id; `seen` tells whether the text came while it
// was still running.
inline pid_t StartAndAwait(const TRunDirectory& dir, const std::string& param,
                           const std::string& text, bool& seen) {
  const int input = open("/dev/null", O_RDONLY);
  const pid_t pid = dir.Start(param.c_str(), input);
  close(input);
  seen = pid > 0 &&
         WaitUntil([&] { return Contains(dir.Dir() / "result.txt", text) || HasEnded(pid); }) &&
         !HasEnded(pid);
  return pid;
}

inline bool IsDigits(const std::string& s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// If `line` is `prefix` + value + `suffix` with a value of the layout `valueOk` accepts, replaces
// the value by "<masked>".
template <class ValueOk>
bool Mask(std::string& line, const std::string& prefix, const std::string& suffix,
          ValueOk&& valueOk) {
  if (line.size() < prefix.size() + suffix.size() || line.rfind(prefix, 0) != 0 ||
      line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string value = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
  if (!valueOk(value)) return false;
  line = prefix + "<masked>";
  return true;
}

// The lines of a report with the clock-dependent values masked: the start time, the modelling
// times and the speeds. A masked line must have the layout of its format.
inline std::vector<std::string> MaskedLines(const std::string& text) {
  auto calendar = [](const std::string& v) {  // "Sat Mar 01 09:05:07.042"
    return v.size() == 23 && v[3] == ' ' && v[7] == ' ' && IsDigits(v, 8, 2) && v[10] == ' ' &&
           IsDigits(v, 11, 2) && v[13] == ':' && IsDigits(v, 14, 2) && v[16] == ':' &&
           IsDigits(v, 17, 2) && v[19] == '.' && IsDigits(v, 20, 3);
  };
  auto seconds = [](const std::string& v) {  // "%ld.%03ld"
    const size_t dot = v.find('.');
    return dot != std::string::npos && dot > 0 && IsDigits(v, 0, dot) && v.size() == dot + 4 &&
           IsDigits(v, dot + 1, 3);
  };
  auto speed = [](const std::string& v) {  // "%6.2f"
    if (v == "   inf" || v == "   nan") return true;
    const size_t dot = v.find('.');
    return v.size() >= 6 && dot != std::string::npos && v.size() == dot + 3 &&
           IsDigits(v, dot + 1, 2) && v.find_first_not_of(' ') < dot &&
           IsDigits(v, v.find_first_not_of(' '), dot - v.find_first_not_of(' '));
  };
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    Mask(line, "Start time: ", "", calendar) || Mask(line, "  Modeling time: ", " s", seconds) ||
        Mask(line, "  --Modeling time: ", " s", seconds) ||
        Mask(line, "  Decoding speed: ", " kbps", speed) ||
        Mask(line, "  --Decoding speed: ", " kbps", speed);
    lines.push_back(line);
  }
  return lines;
}

// Checks that `text` is the header followed by point lines, each followed by zero or more
// complete reports (four lines and an empty line), with nothing after the last complete piece.
// Returns the number of progress reports.
inline int ExpectCompleteReports(const std::string& text) {
  EXPECT_TRUE(text.ends_with("\n"));
  const std::vector<std::string> lines = MaskedLines(text);
  constexpr size_t kHeaderLines = 8;
  EXPECT_GE(lines.size(), kHeaderLines);
  if (lines.size() < kHeaderLines) return 0;
  EXPECT_EQ(lines[0], "DVB-S2 Low-density Parity-Check Codes Simulator");
  EXPECT_EQ(lines[kHeaderLines - 1], "Start time: <masked>");
  int progress = 0;
  bool inPoint = false;
  for (size_t i = kHeaderLines; i < lines.size();) {
    if (lines[i].starts_with("EbN0=")) {
      inPoint = true;
      ++i;
      continue;
    }
    EXPECT_TRUE(inPoint) << "report before any point line at line " << i + 1;
    const std::string mark = lines[i].starts_with("  --") ? "  --" : "  ";
    EXPECT_TRUE(lines[i].starts_with(mark + "Blocks = ")) << "line " << i + 1 << ": " << lines[i];
    if (lines.size() - i < 5) {
      ADD_FAILURE() << "file ends inside the report that starts at line " << i + 1;
      return progress;
    }
    EXPECT_TRUE(lines[i + 1].starts_with(mark + "ChBER = ")) << "line " << i + 2;
    EXPECT_EQ(lines[i + 2], mark + "Modeling time: <masked>") << "line " << i + 3;
    EXPECT_EQ(lines[i + 3], mark + "Decoding speed: <masked>") << "line " << i + 4;
    EXPECT_EQ(lines[i + 4], "") << "line " << i + 5;
    if (mark == "  --") ++progress;
    i += 5;
  }
  return progress;
}

}  // namespace runtest
