#pragma once

#include <mpi.h>

#include <chrono>
#include <string>

#include "engine/TThreadExecutor.h"

// A worker rank's life after start-up: takes TWork from rank 0 into its threads and sends back
// what they have done, waking at most once every `gap`, until rank 0 says stop; then drops the
// work not yet done, joins its threads and says its last word.
void ServeCoordinator(MPI_Comm comm, TThreadExecutor& local, std::chrono::nanoseconds gap);

// A worker rank whose work failed: tells rank 0 why, and drops what rank 0 still sends until it
// says stop.
void ReportFailureAndAwaitStop(MPI_Comm comm, const std::string& reason);
