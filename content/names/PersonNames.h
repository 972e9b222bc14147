#pragma once
// The person names bots are called by: content/names/person-names.txt, built into the program so
// that a match names its bots without any file beside the binary.
//
// The format: one name a line; blank lines and lines starting with '#' are skipped, and spaces
// round a name dropped. A name is at most 24 bytes of printable text, holds neither '<' nor '>'
// (it is shown inside colour markup) nor "####" (what splits a nickname), and appears once.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace content {

/// A name list that cannot be used. what() is "line <n>: <problem>", or "names: <problem>" for
/// the list as a whole.
class NamesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::size_t kMaxPersonNameBytes = 24;

/// Parses and checks a name list; throws NamesError at the first bad line, or when it holds no
/// name at all.
std::vector<std::string> ParsePersonNames(std::string_view text);
/// The text of the shipped list, as it was when the program was built.
std::string_view DefaultPersonNamesText();
/// The shipped list, parsed once.
std::shared_ptr<const std::vector<std::string>> DefaultPersonNames();

}  // namespace content
