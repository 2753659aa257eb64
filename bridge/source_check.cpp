#include "bridge/source_check.h"

#include <cstring>

namespace kes {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The position just past the comment that opens at `at`, or npos when it
// never closes. Rexx comments nest.
std::size_t pastComment(std::string_view s, std::size_t at) {
    std::size_t depth = 0;
    std::size_t i = at;
    while (i + 1 < s.size()) {
        if (s[i] == '/' && s[i + 1] == '*') {
            ++depth;
            i += 2;
        } else if (s[i] == '*' && s[i + 1] == '/') {
            i += 2;
            if (--depth == 0) {
                return i;
            }
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// Regina ends a line at a carriage return as at a line feed.
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

std::size_t pastLine(std::string_view s, std::size_t at) {
    const std::size_t end = s.find_first_of("\n\r", at);
    return end == std::string_view::npos ? s.size() : end + 1;
}

// The position where the "--" comment that opens at `at` ends, or npos
// when Regina would refuse it. Measured: such a comment also ends at a tab,
// a vertical tab or a form feed, and any other control character in it is
// an invalid character (error 13).
std::size_t pastLineComment(std::string_view s, std::size_t at) {
    for (std::size_t i = at + 2; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (isLineEnd(static_cast<char>(c)) || c == '\t' || c == '\v' || c == '\f') {
            return i;
        }
        if (c < 0x20) {
            return std::string_view::npos;
        }
    }
    return s.size();
}

// The position of the first character from `at` that is neither a blank
// nor part of a comment (with `withinLine`, a line end stops it too), or
// npos when a comment Regina would refuse comes first.
std::size_t pastBlanksAndComments(std::string_view s, std::size_t at, bool withinLine) {
    std::size_t i = at;
    while (i < s.size()) {
        if (withinLine && isLineEnd(s[i])) {
            return i;
        }
        if (isBlank(s[i])) {
            ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            i = pastComment(s, i);
        } else if (s.compare(i, 2, "--") == 0) {
            i = pastLineComment(s, i);
        } else {
            return i;
        }
        if (i == std::string_view::npos) {
            return i;
        }
    }
    return i;
}

}  // namespace

bool runsNothing(std::string_view s) {
    std::size_t i = s.substr(0, 2) == "#!" ? pastLine(s, 0) : 0;
    for (;;) {
        i = pastBlanksAndComments(s, i, false);
        if (i == std::string_view::npos) {
            return false;
        }
        if (i == s.size()) {
            return true;
        }
        const char c = s[i];
        // An end-of-file mark counts as nothing only alone on the last line.
        const bool endMark = c == '\x1a' && i + 1 == s.size() && (i == 0 || isLineEnd(s[i - 1]));
        if (c == ';' || endMark) {
            ++i;
        } else if (c == ',') {
            // A comma continues the clause onto the next line: nothing, when
            // nothing follows it on its own line.
            i = pastBlanksAndComments(s, i + 1, true);
            if (i == std::string_view::npos || (i < s.size() && !isLineEnd(s[i]))) {
                return false;
            }
        } else {
            return false;
        }
    }
}

std::optional<std::size_t> firstNul(std::string_view source) {
    const void* nul = std::memchr(source.data(), '\0', source.size());
    if (nul == nullptr) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(static_cast<const char*>(nul) - source.data());
}

}  // namespace kes
