#pragma once

// Where the key that ends the program may come from.
enum class TKeySource {
  // A terminal, or else one byte of whatever standard input is (ldpcsim).
  AnyInput,
  // A terminal only (ldpcsim-mpi): under a launcher, standard input is the launcher's pipe, which
  // may never end (mpirun with its own standard input closed keeps it open).
  TerminalOnly,
};

// Writes the closing prompt and waits for one key. On a terminal the key is read raw (no echo,
// no Enter), and the terminal settings are restored afterwards, also when the program is ended
// during the wait by SIGINT, SIGQUIT, SIGTERM or SIGHUP. Otherwise, from TKeySource::AnyInput, at
// most one byte is read; end of input, a closed or unreadable standard input return at once; from
// TKeySource::TerminalOnly nothing is read.
void PromptAndWaitForKey(TKeySource source);
