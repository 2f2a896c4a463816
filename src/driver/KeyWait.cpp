/*
 * Prints a prompt and waits for one byte on standard input. On a terminal it turns off line
 * buffering and echo so one keystroke returns. For the wait it installs handlers that put the
 * terminal back if SIGINT, SIGTERM or SIGHUP arrives. Settings and handlers are restored
 * afterwards.
 */
#include "driver/KeyWait.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

termios savedTerminal;

// Restores the terminal, then re-raises with the default action so the signal still ends the
// process as it would have.
void RestoreTerminalAndReraise(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void ReadOneByte() {
  char c;
  // Retries only when a signal interrupted the read.
  while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void PromptAndWaitForKey() {
  std::fputs("strike any key to exit", stdout);
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
    ReadOneByte();
    return;
  }
  struct sigaction restore {};
  restore.sa_handler = RestoreTerminalAndReraise;
  sigemptyset(&restore.sa_mask);
  struct sigaction previous[3];
  const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &restore, &previous[i]);

  termios raw = savedTerminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ReadOneByte();
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &previous[i], nullptr);
}
