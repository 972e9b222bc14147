#pragma once
// The consent dialog of a headless device. Whether consent rules apply to the user is a setting
// of the device profile; an acceptance is kept in the profile for later runs. A front end shows
// the dialog on screen and closes it for the user; the one who asked hears of it at the next
// delivery (engine frame step 2).

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/DeviceFile.h"
#include "engine/ServiceCallbacks.h"
#include "platform/ConsentDialog.h"
#include "platform/Logger.h"

namespace engine {

class HeadlessConsentDialog : public platform::ConsentDialog {
public:
    /// `memoryFile` empty: an acceptance lasts for this run only. `flush` false: its writes are
    /// not flushed to the disk (see DeviceFile).
    HeadlessConsentDialog(std::filesystem::path memoryFile, bool rulesApply, platform::Logger* log,
                          ServiceCallbackRunner run = {}, bool flush = true);

    bool IsTermsOfServiceAccepted() const override { return accepted_; }
    bool ConsentRulesApply() const override { return rulesApply_; }
    void Show(const platform::TermsOfServiceDialog& dialog, platform::Component& owner,
              std::function<void()> closed) override;

    /// The dialog on screen, or nullptr; dialogs asked for while one is open wait their turn.
    const platform::TermsOfServiceDialog* Showing() const;
    /// The user closes the dialog on screen, accepting the terms or not.
    void Close(bool accepted);
    /// Tells the askers of the dialogs closed since the last delivery.
    void DeliverDue();

private:
    struct Open {
        platform::TermsOfServiceDialog dialog;
        std::weak_ptr<platform::Component> owner;
        std::function<void()> closed;
    };

    DeviceFile memory_;
    bool rulesApply_;
    ServiceCallbackRunner run_;
    bool accepted_ = false;
    std::deque<Open> open_;
    std::vector<Open> closed_;
};

}  // namespace engine
