#pragma once
/// \file Suggestions for misspelt names.

#include <string>
#include <string_view>
#include <vector>

/// The candidate closest to `name` when it is close enough to be a likely
/// misspelling: at most one edit per three characters (case ignored; an
/// insertion, deletion, substitution or swap of two neighbours is one edit).
/// Empty when none is; the first of equally close candidates wins.
std::string ClosestName(std::string_view name, const std::vector<std::string>& candidates);

/// " — did you mean 'X'?" for the closest candidate, else "".
std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates);
