/*
 * Turns an MPI error code into a TMpiFailure; if MPI cannot describe the code, the reason is
 * empty.
 */
#include "mpi/MpiCall.h"

void CheckMpi(int status, const char* call) {
  if (status == MPI_SUCCESS) return;
  char reason[MPI_MAX_ERROR_STRING] = {};
  int length = 0;
  if (MPI_Error_string(status, reason, &length) != MPI_SUCCESS) length = 0;
  throw TMpiFailure(std::string(call) + " failed: " + std::string(reason, length));
}
