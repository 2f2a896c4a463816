/*
 * Prints the closing prompt and reads one key, switching a terminal to non-canonical, no-echo
 * input for the wait. Signal handlers installed around the wait restore the saved settings before
 * the process dies.
 */
#include "app/KeyWait.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Filled by tcgetattr before the handlers are installed and read by them, so a handler never
// restores unset settings.
termios savedTerminal;

void RestoreTerminalAndReraise(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  std::signal(signal, SIG_DFL);
  // Resets the default action and raises the signal again, so the process still ends as that
  // signal would have ended it.
  std::raise(signal);
}

void ReadOneByte() {
  char c;
  // Retries only on interruption; end of input or any other error returns at once.
  while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void PromptAndWaitForKey(TKeySource source) {
  std::fputs("strike any key to exit", stdout);
  std::fflush(stdout);
  // The one rule for both programs: a terminal is one whose settings can be read.
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
    if (source == TKeySource::AnyInput) ReadOneByte();
    return;
  }
  struct sigaction restore {};
  restore.sa_handler = RestoreTerminalAndReraise;
  sigemptyset(&restore.sa_mask);
  constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
  struct sigaction previous[kCount];
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &restore, &previous[i]);

  termios raw = savedTerminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ReadOneByte();
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}
