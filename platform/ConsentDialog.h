#pragma once
// The terms-of-service consent of the device's user: whether it was given in an earlier run,
// whether consent rules apply to this user at all, and the dialog that asks for it.

#include <functional>
#include <string>

namespace platform {

class Component;

struct TermsOfServiceDialog {
    std::string termsOfServiceUrl;
    std::string privacyPolicyUrl;
};

class ConsentDialog {
public:
    virtual ~ConsentDialog() = default;

    /// The user accepted the terms in this run or an earlier one.
    virtual bool IsTermsOfServiceAccepted() const = 0;
    /// Consent rules apply to this user (decided by the device, e.g. by its region).
    virtual bool ConsentRulesApply() const = 0;
    /// Shows the dialog. `closed` runs once, between frames, when the user closes it (accepting
    /// or not), unless `owner` is gone by then.
    virtual void Show(const TermsOfServiceDialog& dialog, Component& owner, std::function<void()> closed) = 0;
};

}  // namespace platform
