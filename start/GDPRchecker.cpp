/*
 * Decides at start whether the consent dialog is needed; both outcomes end in
 * TermsOfServiceDialogClosed, either directly or as the dialog's callback, which reveals the menu.
 */
#include "start/GDPRchecker.h"

#include "platform/Engine.h"

namespace start {

void GDPRchecker::OnStart() {
    auto& consent = GetEngine().Consent();
    if (consent.IsTermsOfServiceAccepted() || !consent.ConsentRulesApply()) {
        TermsOfServiceDialogClosed();
        return;
    }
    const auto& pages = GetEngine().Pages();
    consent.Show({pages.termsOfService, pages.privacyPolicy}, *this, [this] { TermsOfServiceDialogClosed(); });
}

void GDPRchecker::TermsOfServiceDialogClosed() { UI->SetActive(true); }

}  // namespace start
