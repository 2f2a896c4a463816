#pragma once

#include <stdexcept>

// A worker thread could not be started; what() says why.
class TThreadStartFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
