#pragma once

#include <exception>
#include <string>

// The reason a failure gives, as the one line that reports it says it: "out of memory", "cannot
// start the decoding threads: ...", or the exception's own text.
std::string FailureReason(const std::exception_ptr& failure);
