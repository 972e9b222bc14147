#pragma once
// The web pages the app points its users to. They are settings of the app's build or device
// profile, never addresses written into gameplay; an empty one is not set.

#include <string>

namespace platform {

struct AppPages {
    std::string termsOfService;
    std::string privacyPolicy;
    /// The app store's details page; the app's link adds the query key "id" with its identifier.
    std::string storeDetails;
};

}  // namespace platform
