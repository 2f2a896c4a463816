#pragma once

#include <cstdio>

// What the command line asks for. Without arguments the program runs as it always has.
enum class TCommand {
  Run,      // no argument
  Resume,   // --resume: go on with the interrupted run in result.txt
  Help,     // --help: the usage on standard output, exit 0
  Version,  // --version: the version on standard output, exit 0
  Invalid,  // anything else: the usage on standard error, exit 2
};

TCommand ParseCommandLine(int argc, const char* const* argv);

// `program` names the executable in the text ("ldpcsim" or "ldpcsim-mpi").
void PrintUsage(FILE* stream, const char* program);
void PrintVersion(FILE* stream, const char* program);
