#pragma once
// Tuning values the operator publishes for every copy of the app. A fetch asks the source for
// them; its answer arrives between frames, on the main thread, as the fetch-completed
// notification, which tells where the values now readable came from. Values are kept on the
// device, so a later run without a source still reads the last ones fetched.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class Component;

/// Where the readable values came from. The numbers are fixed: 0, 1, 2.
enum class ConfigOrigin {
    /// Nothing fetched and nothing kept: every read gives its default.
    Default = 0,
    /// The source could not be asked; the values kept from an earlier fetch.
    Cached = 1,
    /// Fetched now.
    Remote = 2,
};

struct ConfigResponse {
    ConfigOrigin requestOrigin = ConfigOrigin::Default;
};

/// Facts about the user or the app a source may choose values by; a file source serves every
/// user the same values.
using ConfigAttributes = std::map<std::string, std::string>;
using FetchCompletedHandler = std::function<void(const ConfigResponse&)>;

/// Names one subscription to the fetch-completed notification; empty by default.
struct ConfigSubscription {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;

    /// Calls `handler` after every completed fetch while `owner` lives, until removed.
    virtual ConfigSubscription SubscribeFetchCompleted(Component& owner, FetchCompletedHandler handler) = 0;
    virtual void UnsubscribeFetchCompleted(ConfigSubscription subscription) = 0;
    /// Starts one fetch; each fetch completes once.
    virtual void FetchConfigs(const ConfigAttributes& userAttributes, const ConfigAttributes& appAttributes) = 0;

    /// The value under `key` from the last completed fetch, or `fallback`.
    virtual float GetFloat(std::string_view key, float fallback = 0) const = 0;
    /// As GetFloat; a value that is not a whole number in range reads as `fallback`.
    virtual int GetInt(std::string_view key, int fallback = 0) const = 0;
};

}  // namespace platform
