#include "bridge/start_environment.h"

#include <cstring>
#include <string_view>

namespace kes {

namespace {

bool isSymbolChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '!' || c == '?' || c == '@' || c == '#' || c == '$';
}

constexpr std::size_t kMaxEnvironmentName = 250;

}  // namespace

bool isEnvironmentName(const char* name, std::size_t length) {
    if (name == nullptr || length == 0 || length > kMaxEnvironmentName) {
        return false;
    }
    // A leading digit or period makes a constant symbol, which ADDRESS would
    // take as the name in upper case but no handler is looked up by.
    if ((name[0] >= '0' && name[0] <= '9') || name[0] == '.') {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (!isSymbolChar(name[i])) {
            return false;
        }
    }
    return true;
}

RexxMemory startingIn(const char* environment, const char* source, std::size_t length, std::size_t& newLength) {
    const std::string_view text(source, length);
    std::size_t at = 0;
    std::string_view lineEnd;
    if (text.substr(0, 2) == "#!") {
        const std::size_t end = text.find('\n');
        at = end == std::string_view::npos ? length : end + 1;
        // A "#!" line alone gets a line of its own for the clause.
        lineEnd = end == std::string_view::npos ? "\n" : "";
    }
    const std::string_view head = "address ";
    const std::size_t nameLength = std::strlen(environment);
    newLength = length + lineEnd.size() + head.size() + nameLength + 1;
    RexxMemory copy(newLength + 1);
    if (!copy) {
        return copy;
    }
    char* out = copy.get();
    for (std::string_view part : {text.substr(0, at), lineEnd, head, std::string_view(environment, nameLength),
                                  std::string_view(";"), text.substr(at)}) {
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    }
    *out = '\0';
    return copy;
}

}  // namespace kes
