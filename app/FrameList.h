#pragma once
/// \file Frame lists as `--frames` takes them: comma-separated items, each
/// a frame ("3"), a range ("1-100", both ends included) or a range with a
/// step ("1-100x2": 1, 3, ..., 99).

#include <stdexcept>
#include <string>
#include <vector>

/// A frame list that does not parse; what() says what is wrong.
class FrameListError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

/// The frames of `text` in the order given, each once (a repeat is dropped).
/// Frames are whole numbers from 0; a range must not run backwards and a
/// step must be at least 1. Throws FrameListError.
std::vector<int> ParseFrameList(const std::string& text);
