/*
 * Turns the command line into one TCommand, and prints the usage and version texts that main shows
 * for Help, Version and Invalid.
 */
#include "app/CommandLine.h"

#include <cstring>

#include "app/ReadParameters.h"

TCommand ParseCommandLine(int argc, const char* const* argv) {
  // No argument means a plain run; more than one argument is always invalid, so options cannot be
  // combined.
  if (argc <= 1) return TCommand::Run;
  if (argc > 2) return TCommand::Invalid;
  const struct {
    const char* Name;
    TCommand Command;
  } kOptions[] = {
      {"--resume", TCommand::Resume}, {"--help", TCommand::Help}, {"--version", TCommand::Version}};
  // Only an exact, whole match counts: "-h" or "--help=1" gives Invalid.
  for (const auto& option : kOptions)
    if (std::strcmp(argv[1], option.Name) == 0) return option.Command;
  return TCommand::Invalid;
}

void PrintUsage(FILE* stream, const char* program) {
  // CodeList with a line feed and two blanks as its separator puts each frame's rates on a line of
  // its own, indented under the rates heading.
  std::fprintf(stream,
               "usage: %s [--resume | --help | --version]\n"
               "Simulates a DVB-S2 LDPC code on an AWGN channel with BPSK.\n"
               "Reads param.dat in the working directory and writes every report to the console\n"
               "and to result.txt there (created anew).\n"
               "The code is rate 1/2 with the normal frame (N = 64800) unless the ninth line of\n"
               "param.dat names another: code=R (normal frame), code=R normal or code=R short,\n"
               "with the rates\n"
               "  %s\n"
               "  --resume   go on with the interrupted run whose result.txt is there: the file\n"
               "             must belong to param.dat; it is kept up to its last whole report\n"
               "             and the run appends to it, with the counts it would have had\n"
               "  --help     this text\n"
               "  --version  the version\n",
               program, CodeList("\n  ").c_str());
}

void PrintVersion(FILE* stream, const char* program) {
  std::fprintf(stream, "%s %s\n", program, LDPCSIM_VERSION);
}
