#pragma once
// The system's share sheet: the player picks where a text goes (a message, a post). The game
// hands over the request and hears nothing back.

#include <string>

namespace platform {

struct ShareRequest {
    std::string subject;
    std::string text;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    /// Opens the sheet with the request; a request made while one is open waits its turn.
    virtual void Share(ShareRequest request) = 0;
};

}  // namespace platform
