// Facts about Rexx source that must be known before Regina sees it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kes {

// True when `source` holds no clause at all: only blanks, semicolons,
// comments (nested /* */, and -- to the end of the line), continuation
// commas, an interpreter line ("#!...") first and an end-of-file mark
// (1A hex) alone on the last line. Regina crashes on such in-store source
// (and on tokenising it) instead of running nothing, so it never gets it.
// Where Regina's reading differs from the plain one (a -- comment also
// ends at a tab, a line at a carriage return), the measured one is used.
bool runsNothing(std::string_view source);

// Where the first NUL byte of `source` is, if it has one: Regina would
// take the source as ending there without a word.
std::optional<std::size_t> firstNul(std::string_view source);

}  // namespace kes
