#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Catalog.h"
#include "engine/HeadlessRatingPrompt.h"
#include "platform/AppPages.h"

namespace engine {

/// Everything an engine (one peer) is made from.
struct EngineConfig {
    /// Shown in log lines and traces to tell peers apart.
    std::string peerName = "peer";
    std::uint64_t seed = 1;
    /// The device profile's stored settings; empty keeps them in memory only.
    std::filesystem::path settingsFile;
    /// Named layers by index (0 to 31). The engine always has "Default" (0) and
    /// "Ignore Raycast" (2); these add to them.
    std::map<int, std::string> layers;
    /// The device profile's folder: save files and the app services' memory (see
    /// DeviceServices); empty keeps them in memory only.
    std::filesystem::path profileFolder;
    /// Writes to the profile folder are flushed to the disk, so they outlive a crash. Off for a
    /// profile thrown away with its run (a simulation's): the flush only waits on the disk.
    bool flushProfileWrites = true;
    /// The JSON file the operator publishes remote settings in; empty: nothing to fetch.
    std::filesystem::path remoteSettingsSource;
    /// Consent rules apply to this device's user.
    bool consentRulesApply = true;
    RatingRules ratingRules;
    /// The app's web pages; none is built in.
    platform::AppPages pages;
    std::string appVersion = "0.0.1";
    std::string appIdentifier = "chase";
    std::shared_ptr<const Catalog> catalog = std::make_shared<Catalog>();
    /// The person names the name generator draws from; none unless given.
    std::shared_ptr<const std::vector<std::string>> personNames;
    /// Frames longer than this are cut to it for game time and physics (seconds), so one stall
    /// does not run hundreds of physics steps.
    float maxFrameSeconds = 0.333f;
};

}  // namespace engine
