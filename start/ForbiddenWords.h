#pragma once
// The profanity pattern of the name check: one regular expression that matches any of the
// listed words and phrases as a whole word ("\b(?:crap|damn|...)\b"). Matching is case-sensitive
// and word characters are letters, digits and the underscore, so "Scrappy" and "CRAP" pass.

#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace start {

/// The listed words and phrases, in the pattern's order.
const std::vector<std::string_view>& ForbiddenWordList();
/// The pattern's text, built from the list.
std::string ProfanityPattern();
/// The pattern, compiled once (ECMAScript, no ignore-case).
const std::regex& ProfanityRegex();

}  // namespace start
