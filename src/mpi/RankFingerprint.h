#pragma once

#include <string>

// What a rank's build is and computes: the version, the build tag and the compiler, and the
// counts of one fixed block made and decoded (two iterations) and of one chunk of the noise
// stream counted by this build on this processor. Ranks whose fingerprints differ could give
// different counts and are refused.
std::string RankFingerprint();
