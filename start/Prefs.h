#pragma once
// The menu buttons: new game, delete game, share, rate, privacy policy, quit. Runs on every
// peer, for itself.

#include <string>
#include <string_view>

#include "platform/AppPages.h"
#include "platform/Component.h"

namespace start {

class Prefs : public platform::Component {
public:
    static constexpr const char* ShareSubject = "Take a look at this Scary scifi game";

    /// Deletes the save files "Heist", "Inventory", "Camp" and "Military", in this order.
    void NewGame();
    /// Deletes the stored setting "NewGame", then loads the scene named "Demo".
    void deleteGame();
    /// Opens the share sheet with the app's store link.
    void SharebtnClick();
    /// Opens the app's store link.
    void RatebtnClick();
    /// Opens the privacy-policy page.
    void PolicybtnClick();
    void QuitBtnClick();

    /// The store's details page with the query key "id" carrying the app's identifier; "" when
    /// no store page is set.
    static std::string StoreLink(const platform::AppPages& pages, std::string_view identifier);

private:
    /// The store link, or "" with an error line naming `what` that could not be done.
    std::string StoreLinkFor(const char* what);
};

}  // namespace start
