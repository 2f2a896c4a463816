/*
 * Counts the CPUs in this process's affinity mask, falls back to the hardware thread count if that
 * call fails, and returns at least 1.
 */
#include "engine/UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int32_t UsableCores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) return std::max(CPU_COUNT(&mask), 1);
  return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}
