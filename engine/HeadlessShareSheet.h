#pragma once
// The share sheet of a headless device: requests wait in order, the first one is on screen, and
// a front end (the browser view, a test) shows it and closes it for the player.

#include <deque>

#include "platform/ShareSheet.h"

namespace engine {

class HeadlessShareSheet : public platform::ShareSheet {
public:
    void Share(platform::ShareRequest request) override { requests_.push_back(std::move(request)); }

    /// The request on screen, or nullptr.
    const platform::ShareRequest* Showing() const { return requests_.empty() ? nullptr : &requests_.front(); }
    /// The player is done with the sheet (shared or cancelled); the next request shows.
    void Close() {
        if (!requests_.empty()) requests_.pop_front();
    }

private:
    std::deque<platform::ShareRequest> requests_;
};

}  // namespace engine
