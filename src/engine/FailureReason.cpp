#include "engine/FailureReason.h"

#include <new>

#include "engine/TThreadStartFailure.h"

// Rethrows the failure and lets the first matching handler name it; anything not derived from
// std::exception reads "unknown failure".
std::string FailureReason(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const TThreadStartFailure& e) {
    return std::string("cannot start the decoding threads: ") + e.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}
