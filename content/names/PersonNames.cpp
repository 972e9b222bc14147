/*
 * Turns the text of a name list into checked names. ParsePersonNames takes one line at a time, and
 * the first bad one throws, so a partial list is never returned. DefaultPersonNames shares one
 * parsed copy of the built-in text.
 */
#include "content/names/PersonNames.h"

#include <set>

namespace content {

namespace {

// Trimming '\r' lets files with CRLF line ends parse alike. The result is a view into `line`, not
// a copy.
std::string_view Trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

/// Why `name` cannot be a name, or "" when it can.
std::string Problem(std::string_view name) {
    if (name.size() > kMaxPersonNameBytes)
        return "\"" + std::string(name) + "\" is longer than " + std::to_string(kMaxPersonNameBytes) + " bytes";
    for (char ch : name) {
        // Plain char may be signed; UTF-8 bytes from 0x80 up would then be negative and be taken
        // for control characters.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7f) return "a name holds a control character";
        if (ch == '<' || ch == '>') return "\"" + std::string(name) + "\" holds '<' or '>'";
    }
    if (name.find("####") != std::string_view::npos) return "\"" + std::string(name) + "\" holds \"####\"";
    return "";
}

}  // namespace

std::vector<std::string> ParsePersonNames(std::string_view text) {
    std::vector<std::string> names;
    std::set<std::string, std::less<>> seen;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        // Without a final newline `end` is npos: substr takes the rest, and the text becomes
        // empty, which ends the loop.
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before the skip, so that error messages give the true line in the file.
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        const std::string problem = Problem(line);
        if (!problem.empty()) throw NamesError("line " + std::to_string(lineNumber) + ": " + problem);
        if (!seen.emplace(line).second)
            throw NamesError("line " + std::to_string(lineNumber) + ": \"" + std::string(line) + "\" is listed twice");
        names.emplace_back(line);
    }
    if (names.empty()) throw NamesError("names: the list holds no name");
    return names;
}

std::shared_ptr<const std::vector<std::string>> DefaultPersonNames() {
    static const auto parsed = std::make_shared<const std::vector<std::string>>(ParsePersonNames(DefaultPersonNamesText()));
    return parsed;
}

}  // namespace content
