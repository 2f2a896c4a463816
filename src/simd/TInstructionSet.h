#pragma once

#include <string>

// An instruction set that a variant of some function is built for, and whether this processor
// runs it. The sets themselves are x86-64's (InstructionSets.h).
struct TInstructionSet {
  const char* Name;  // as the reasons of a code that cannot run name it
  bool (*ProcessorRuns)();

  // Why code built for this set cannot run here.
  std::string Missing() const { return std::string("processor lacks ") + Name; }
};
