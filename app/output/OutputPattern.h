#pragma once
/// \file Output file patterns with frame numbers, as renderers spell them:
/// a run of `#` or `@` stands for the frame number padded with zeros to
/// the run's length (so "####" is four digits and "@" at least one), and a
/// printf-style "%d" or "%0Nd" for the frame padded to N digits.

#include <string>

/// Whether `pattern` holds a frame-number field.
bool HasFramePattern(const std::string& pattern);

/// `pattern` with every frame-number field replaced by `frame`. A pattern
/// without a field gives the pattern itself when `numberIfNone` is false,
/// else the frame as ".####" before the extension ("out/a.png" becomes
/// "out/a.0007.png"), so a sequence never writes every frame to one file.
std::string ExpandFramePattern(const std::string& pattern, int frame, bool numberIfNone = false);
