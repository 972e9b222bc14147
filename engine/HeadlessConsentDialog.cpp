/*
 * Queues consent dialogs and remembers an acceptance. A dialog moves from open_ to closed_ in
 * Close, and its asker is told only when DeliverDue runs, not inside Close.
 */
#include "engine/HeadlessConsentDialog.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace engine {

namespace {
constexpr int kFormatVersion = 1;
}  // namespace

HeadlessConsentDialog::HeadlessConsentDialog(std::filesystem::path memoryFile, bool rulesApply,
                                             platform::Logger* log, ServiceCallbackRunner run, bool flush)
    : memory_(std::move(memoryFile), log, "consent record", flush), rulesApply_(rulesApply), run_(std::move(run)) {
    if (auto text = memory_.Read()) {
        try {
            // A missing key or a wrong type throws before the assignment, so accepted_ stays false
            // for a record that cannot be read.
            accepted_ = nlohmann::json::parse(*text).at("termsOfServiceAccepted").get<bool>();
        } catch (const std::exception& e) {
            memory_.Unreadable(e.what());
        }
    }
}

void HeadlessConsentDialog::Show(const platform::TermsOfServiceDialog& dialog, platform::Component& owner,
                                 std::function<void()> closed) {
    open_.push_back({dialog, owner.weak_from_this(), std::move(closed)});
}

const platform::TermsOfServiceDialog* HeadlessConsentDialog::Showing() const {
    return open_.empty() ? nullptr : &open_.front().dialog;
}

void HeadlessConsentDialog::Close(bool accepted) {
    if (open_.empty()) return;
    closed_.push_back(std::move(open_.front()));
    open_.pop_front();
    // Only the first acceptance is written; closing a later dialog without accepting does not take
    // it back.
    if (accepted && !accepted_) {
        accepted_ = true;
        memory_.Write(nlohmann::json{{"format", kFormatVersion}, {"termsOfServiceAccepted", true}}.dump(1));
    }
}

void HeadlessConsentDialog::DeliverDue() {
    // Emptied before the callbacks run: one that closes another dialog adds to the fresh list,
    // which waits for the next delivery.
    auto due = std::exchange(closed_, {});
    for (auto& d : due)
        if (d.closed) RunFor(run_, d.owner, "TermsOfServiceDialogClosed", d.closed);
}

}  // namespace engine
