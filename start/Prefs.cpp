/*
 * Carries out the menu buttons through the engine's services. Sharing and rating both get their
 * link from StoreLinkFor, which builds it with StoreLink and logs when there is none, so the
 * callers only have to skip an empty result.
 */
#include "start/Prefs.h"

#include "platform/Engine.h"

namespace start {

namespace {
// Letters, digits and "-._~" go into a query as they are; every other byte is escaped.
std::string QueryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // The unsigned cast keeps both hex digits within 0 to 15 for bytes above 0x7F, which a
        // signed char would make negative.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
            u == '_' || u == '~') {
            out += c;
        } else {
            out += '%';
            // High half first: a space, 0x20, becomes "%20", and a two-byte UTF-8 character
            // becomes two such groups.
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}
}  // namespace

std::string Prefs::StoreLink(const platform::AppPages& pages, std::string_view identifier) {
    if (pages.storeDetails.empty()) return {};
    // A page address that already has a query is extended with '&'; otherwise '?' starts one.
    const char joiner = pages.storeDetails.find('?') == std::string::npos ? '?' : '&';
    return pages.storeDetails + joiner + "id=" + QueryValue(identifier);
}

std::string Prefs::StoreLinkFor(const char* what) {
    std::string link = StoreLink(GetEngine().Pages(), App().Identifier());
    if (link.empty()) Log().Error(std::string("no store page is set; cannot ") + what);
    return link;
}

void Prefs::NewGame() {
    for (const char* file : {"Heist", "Inventory", "Camp", "Military"}) GetEngine().Saves().DeleteFile(file);
}

void Prefs::deleteGame() {
    // The key goes before the scene load is asked for, so code started by that scene no longer
    // finds it.
    Settings().DeleteKey("NewGame");
    Scenes().LoadScene("Demo");
}

void Prefs::SharebtnClick() {
    std::string link = StoreLinkFor("share the app");
    if (!link.empty()) GetEngine().Share().Share({ShareSubject, std::move(link)});
}

void Prefs::RatebtnClick() {
    std::string link = StoreLinkFor("open the app's store page");
    if (!link.empty()) App().OpenUrl(link);
}

void Prefs::PolicybtnClick() {
    const std::string& page = GetEngine().Pages().privacyPolicy;
    if (page.empty()) {
        Log().Error("no privacy-policy page is set; cannot open it");
        return;
    }
    App().OpenUrl(page);
}

void Prefs::QuitBtnClick() { App().Quit(); }

}  // namespace start
