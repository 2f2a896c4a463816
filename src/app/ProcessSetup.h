#pragma once

// Makes the process safe to run in a hostile environment before anything is opened or written:
// standard input, output and error that are closed are opened on /dev/null, so that no file the
// run opens takes their place; SIGPIPE and SIGXFSZ are ignored, so that a console whose reader
// has gone or a file-size limit makes a write fail (and be reported) instead of killing the run.
void PrepareProcess();
