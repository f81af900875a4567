#pragma once
/// \file The error of an output file: a pattern, a format or a path that
/// cannot be written.

#include <stdexcept>

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
