/*
 * Serves numeric settings from a published JSON file, falling back to a cached copy of the last
 * good read. FetchConfigs only counts requests; DeliverDue later completes each one, letting
 * Complete replace values_ before the subscribers are told. GetFloat and GetInt read values_
 * alone, so before the first completed fetch they return the caller's fallback, even if a cache
 * file exists.
 */
#include "engine/FileRemoteConfig.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

namespace engine {

namespace {
constexpr int kCacheFormatVersion = 1;

// Every entry must be a number; anything else refuses the whole document, so that values are
// never half taken from it.
std::map<std::string, double, std::less<>> NumbersOf(const nlohmann::json& object) {
    // Without this check an array would pass too, since items() walks it with its indexes as keys:
    // [6.5] would become a setting named "0".
    if (!object.is_object()) throw std::runtime_error("not a JSON object of keys to numbers");
    std::map<std::string, double, std::less<>> values;
    for (const auto& [key, value] : object.items()) {
        if (!value.is_number()) throw std::runtime_error("\"" + key + "\" is not a number");
        values[key] = value.get<double>();
    }
    return values;
}
}  // namespace

FileRemoteConfig::FileRemoteConfig(std::filesystem::path source, std::filesystem::path cacheFile,
                                   platform::Logger* log, ServiceCallbackRunner run, bool flush)
    : source_(std::move(source)), cache_(std::move(cacheFile), log, "remote settings cache", flush), log_(log),
      run_(std::move(run)) {}

platform::ConfigSubscription FileRemoteConfig::SubscribeFetchCompleted(platform::Component& owner,
                                                                       platform::FetchCompletedHandler handler) {
    // Ids are not reused, so an old subscription cannot remove a newer one. The owner is held
    // weakly, so subscribing does not keep the component alive.
    const std::uint64_t id = nextId_++;
    subscribers_.push_back({id, owner.weak_from_this(), std::move(handler)});
    return {id};
}

void FileRemoteConfig::UnsubscribeFetchCompleted(platform::ConfigSubscription subscription) {
    std::erase_if(subscribers_, [&](const Subscriber& s) { return s.id == subscription.id; });
}

void FileRemoteConfig::FetchConfigs(const platform::ConfigAttributes&, const platform::ConfigAttributes&) {
    ++pending_;
}

float FileRemoteConfig::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : static_cast<float>(it->second);
}

int FileRemoteConfig::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const double v = it->second;
    // Only whole numbers that fit an int are converted: 3.0 gives 3, while 3.5 and 3000000000 give
    // the fallback. The range test must come before the cast, which is undefined for a value out
    // of range.
    if (v != std::floor(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(v);
}

std::optional<FileRemoteConfig::Values> FileRemoteConfig::ReadSource() {
    if (source_.empty()) return std::nullopt;
    std::error_code ec;
    std::ifstream in(source_, std::ios::binary);
    if (!std::filesystem::exists(source_, ec) || !in) {
        if (log_) log_->Error("remote settings source " + source_.string() + " cannot be read; using kept values");
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        // Both malformed JSON and an entry refused by NumbersOf end in the catch below, so the
        // caller sees either the full set or none.
        return NumbersOf(nlohmann::json::parse(text.str()));
    } catch (const std::exception& e) {
        if (log_)
            log_->Error("remote settings source " + source_.string() + " is unreadable (" + e.what() +
                        "); using kept values");
        return std::nullopt;
    }
}

std::optional<FileRemoteConfig::Values> FileRemoteConfig::ReadCache() {
    if (cached_) return cached_;
    if (cacheRead_) return std::nullopt;
    // Set before the read, so a missing or unreadable cache file is tried, and reported, once
    // only. After that, only a successful fetch fills cached_.
    cacheRead_ = true;
    auto text = cache_.Read();
    if (!text) return std::nullopt;
    try {
        // The assignment happens after the whole object has converted, so a bad entry leaves
        // cached_ empty.
        cached_ = NumbersOf(nlohmann::json::parse(*text).at("values"));
    } catch (const std::exception& e) {
        cache_.Unreadable(e.what());
    }
    return cached_;
}

platform::ConfigOrigin FileRemoteConfig::Complete() {
    if (auto fresh = ReadSource()) {
        values_ = *fresh;
        // The copy in memory serves later fetches whether or not the write below succeeds.
        cached_ = std::move(fresh);
        cache_.Write(nlohmann::json{{"format", kCacheFormatVersion}, {"values", *cached_}}.dump(1));
        return platform::ConfigOrigin::Remote;
    }
    if (auto kept = ReadCache()) {
        values_ = *kept;
        return platform::ConfigOrigin::Cached;
    }
    values_.clear();
    return platform::ConfigOrigin::Default;
}

void FileRemoteConfig::DeliverDue() {
    // Fetches asked for by the handlers complete at the next delivery.
    for (std::size_t due = std::exchange(pending_, 0); due > 0; --due) {
        // Each request reads the source anew, so two requests give two reads and two
        // notifications. values_ is already updated when the handlers run.
        const platform::ConfigResponse response{Complete()};
        std::erase_if(subscribers_, [](const Subscriber& s) { return s.owner.expired(); });
        // A handler may subscribe or unsubscribe; this completion goes to those present now.
        const auto subscribers = subscribers_;
        for (const auto& s : subscribers) {
            // If the first handler unsubscribes the second, the second is skipped although it is
            // in the copy. The copy also keeps a handler alive while it removes its own
            // subscription.
            const bool still = std::any_of(subscribers_.begin(), subscribers_.end(),
                                           [&](const Subscriber& now) { return now.id == s.id; });
            if (still) RunFor(run_, s.owner, "OnFetchCompleted", [&] { s.handler(response); });
        }
    }
}

}  // namespace engine
