#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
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
  // `input` is the shell redirection of standard input.
  TRun Run(const char* param, const std::string& prefix = "",
           const std::string& input = "< /dev/null") const {
    if (param) WriteFile(Path / "param.dat", param);
    const std::string command = "cd '" + Path.string() + "' && " + prefix + "'" + LDPCSIM_BINARY +
                                "' " + input + " > stdout.txt 2> stderr.txt";
    TRun run;
    const int raw = std::system(command.c_str());
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Stdout = ReadFile(Path / "stdout.txt");
    run.Stderr = ReadFile(Path / "stderr.txt");
    run.HasResult = std::filesystem::is_regular_file(Path / "result.txt");
    if (run.HasResult) run.Result = ReadFile(Path / "result.txt");
    return run;
  }

 private:
  std::filesystem::path Path;
};

// The lines of a report with the clock-dependent values masked: the start time, the modelling
// times and the speeds. Checks the layout of each masked line.
inline std::vector<std::string> MaskedLines(const std::string& text) {
  static const std::regex start(R"(Start time: \w{3} \w{3} \d\d \d\d:\d\d:\d\d\.\d{3})");
  static const std::regex time(R"(  (--)?Modeling time: -?\d+\.\d{3} s)");
  static const std::regex speed(R"(  (--)?Decoding speed: ( *\d+\.\d\d|   inf|   nan) kbps)");
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (std::regex_match(line, start))
      line = "Start time: <masked>";
    else if (std::regex_match(line, time))
      line = line.substr(0, line.find(':')) + ": <masked>";
    else if (std::regex_match(line, speed))
      line = line.substr(0, line.find(':')) + ": <masked>";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace runtest
