#pragma once
// Remote settings on a headless device. The source is a JSON file the operator publishes: one
// object of keys to numbers, e.g. {"EnemySpeed": 6.5, "SettingVersion": 3}. A fetch completes at
// the next delivery (engine frame step 2): it reads the source and keeps its values in the
// cache file; when there is no source, or it cannot be read, the cached values are served; when
// there are none either, only defaults.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DeviceFile.h"
#include "engine/ServiceCallbacks.h"
#include "platform/Logger.h"
#include "platform/RemoteConfig.h"

namespace engine {

class FileRemoteConfig : public platform::RemoteConfig {
public:
    /// `source` empty: there is nothing to fetch. `cacheFile` empty: the cache is kept in memory.
    /// `flush` false: the cache's writes are not flushed to the disk (see DeviceFile).
    FileRemoteConfig(std::filesystem::path source, std::filesystem::path cacheFile, platform::Logger* log,
                     ServiceCallbackRunner run = {}, bool flush = true);

    platform::ConfigSubscription SubscribeFetchCompleted(platform::Component& owner,
                                                         platform::FetchCompletedHandler handler) override;
    void UnsubscribeFetchCompleted(platform::ConfigSubscription subscription) override;
    void FetchConfigs(const platform::ConfigAttributes& userAttributes,
                      const platform::ConfigAttributes& appAttributes) override;
    float GetFloat(std::string_view key, float fallback = 0) const override;
    int GetInt(std::string_view key, int fallback = 0) const override;

    /// Completes every fetch asked for so far, each with one notification to every subscriber.
    void DeliverDue();
    std::size_t PendingFetches() const { return pending_; }

private:
    using Values = std::map<std::string, double, std::less<>>;
    struct Subscriber {
        std::uint64_t id;
        std::weak_ptr<platform::Component> owner;
        platform::FetchCompletedHandler handler;
    };
    platform::ConfigOrigin Complete();
    std::optional<Values> ReadSource();
    std::optional<Values> ReadCache();

    std::filesystem::path source_;
    DeviceFile cache_;
    platform::Logger* log_;
    ServiceCallbackRunner run_;
    Values values_;
    std::optional<Values> cached_;  ///< the cache as last read or written
    bool cacheRead_ = false;
    std::vector<Subscriber> subscribers_;
    std::uint64_t nextId_ = 1;
    std::size_t pending_ = 0;
};

}  // namespace engine
