#pragma once

#include <cstdint>

// The number of cores this process may run on: those of its CPU affinity mask (as set by
// `taskset`, a batch system or an MPI launcher), not the machine's count; at least 1.
int32_t UsableCores();
