#include "start/ForbiddenWords.h"

namespace start {

namespace {
// Mild words only: the check keeps rude names off other players' screens, nothing more. Six
// entries are phrases or letters set apart, one writes a letter as a digit, and "Damn" and
// "Dammit" are also listed capitalised, since that is how a name starts.
const std::vector<std::string_view> kWords = {
    "crap",     "crappy",    "craphead",  "damn",      "damned",     "dammit",    "damnit",    "goddamn",
    "omg",      "wtf",       "stfu",      "gtfo",      "ffs",        "lmfao",     "bloody",    "bollocks",
    "bugger",   "bullcrap",  "hell",      "heck",      "idiot",      "moron",     "dumb",      "dumbass",
    "dumbo",    "stupid",    "jerk",      "jerkface",  "loser",      "sucker",    "sucks",     "twit",
    "prat",     "git",       "pillock",   "plonker",   "numpty",     "wally",     "berk",      "tosser",
    "knob",     "knobhead",  "dork",      "doofus",    "dipstick",   "dimwit",    "nitwit",    "halfwit",
    "nincompoop", "dingbat", "bonehead",  "meathead",  "airhead",    "numbskull", "scumbag",   "sleazebag",
    "dirtbag",  "douche",    "douchebag", "weirdo",    "creep",      "butthead",  "buttface",  "poop",
    "poophead", "fart",      "farthead",  "turd",      "shut up",    "go away",   "you suck",  "get lost",
    "w t f",    "o m g",     "d4mn",      "Damn",      "Dammit",
};
}  // namespace

const std::vector<std::string_view>& ForbiddenWordList() { return kWords; }

std::string ProfanityPattern() {
    std::string pattern = "\\b(?:";
    for (std::size_t i = 0; i < kWords.size(); ++i) {
        if (i > 0) pattern += '|';
        pattern += kWords[i];
    }
    return pattern + ")\\b";
}

const std::regex& ProfanityRegex() {
    // Immutable once built, so one copy serves every peer in the process.
    static const std::regex compiled(ProfanityPattern(), std::regex::ECMAScript | std::regex::optimize);
    return compiled;
}

}  // namespace start
