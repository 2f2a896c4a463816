#pragma once

#include "fastdecoder/TCheckGroups.h"
#include "phi/TPhiKernel.h"

// One iteration's check pass and message update for every check of the groups: reads the
// previous posteriors and the groups' messages, and writes the new messages, with the same
// values as the scalar decoder.
using TCheckGroupDecoder = void (*)(const TCheckGroups& groups, const float* posterior,
                                    float* message);

// The group decoder built on the kernel's Phi (each vector kernel has one); null for a kernel
// without one, whose fast decoder decodes every check in chunks.
TCheckGroupDecoder CheckGroupDecoderFor(const TPhiKernel& kernel);
