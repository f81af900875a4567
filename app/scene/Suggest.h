#pragma once
/// \file Suggestions for misspelt names.

#include <string>
#include <string_view>
#include <vector>

/// The candidate closest to `name` when it is close enough to be a likely
/// misspelling: at most one edit per three characters (case ignored; an
/// insertion, deletion, substitution or swap of two neighbours is one edit).
/// Empty when none is; the first of equally close candidates wins. Names of
/// more than 256 characters are neither given suggestions nor suggested.
std::string ClosestName(std::string_view name, const std::vector<std::string>& candidates);

/// " — did you mean 'X'?" for the closest candidate, else "".
std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates);

/// A name as messages quote it: whole up to 80 characters, else its start and
/// its length ("NNNN... (200000 characters)").
std::string ShortName(std::string_view name);
