#pragma once
// Holds the profanity pattern of the name check for whatever in its scene wants it; no behaviour.
// Runs on every peer, for itself.

#include <string>

#include "platform/Component.h"
#include "start/ForbiddenWords.h"

namespace start {

class BadWordFilter : public platform::Component {
public:
    /// The profanity pattern (see ForbiddenWords.h).
    const std::string forbiddenWords = ProfanityPattern();
};

}  // namespace start
