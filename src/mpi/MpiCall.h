#pragma once

#include <mpi.h>

#include <stdexcept>
#include <string>

// An MPI call that returned an error (the communicators return errors instead of aborting);
// what() names the call and MPI's reason.
class TMpiFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws TMpiFailure when `status`, the result of the MPI call named `call`, is not MPI_SUCCESS.
void CheckMpi(int status, const char* call);
