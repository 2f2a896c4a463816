#pragma once

// Writes the closing prompt and waits for one key. On a terminal the key is read raw (no echo,
// no Enter), and the terminal settings are restored afterwards, also when the program is ended
// during the wait by SIGINT, SIGQUIT, SIGTERM or SIGHUP. Otherwise at most one byte is read; end
// of input, a closed or unreadable standard input return at once.
void PromptAndWaitForKey();
