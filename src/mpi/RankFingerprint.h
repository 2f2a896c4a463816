#pragma once

#include <string>

#include "code/DvbS2Codes.h"

// What a rank's build is and computes: the version, the build tag and the compiler, the code of
// the run, and the counts of one fixed block of that code made and decoded (two iterations) and
// of one chunk of the noise stream counted by this build on this processor. Ranks whose
// fingerprints differ could give different counts and are refused.
std::string RankFingerprint(const TDvbS2Code& code);
