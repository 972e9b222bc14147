#pragma once
// The app services of one headless device, made from the engine's configuration: save files,
// remote settings, the share sheet, the consent dialog and the rating prompt. Their memory lives
// in the device profile's folder:
//
//   <profile>/saves/<name>.json          save files
//   <profile>/remote-settings-cache.json the values of the last good fetch
//   <profile>/consent.json               the terms-of-service acceptance
//   <profile>/rating-prompt.json         the rating prompt's memory

#include "engine/EngineConfig.h"
#include "engine/FileRemoteConfig.h"
#include "engine/FileSaveStore.h"
#include "engine/HeadlessConsentDialog.h"
#include "engine/HeadlessRatingPrompt.h"
#include "engine/HeadlessShareSheet.h"
#include "engine/ServiceCallbacks.h"

namespace engine {

struct DeviceServices {
    DeviceServices(const EngineConfig& config, platform::Logger& log, ServiceCallbackRunner run)
        : saves(config.profileFolder, &log, config.flushProfileWrites),
          remoteConfig(config.remoteSettingsSource, InProfile(config, "remote-settings-cache.json"), &log, run,
                       config.flushProfileWrites),
          consent(InProfile(config, "consent.json"), config.consentRulesApply, &log, run, config.flushProfileWrites),
          rating(InProfile(config, "rating-prompt.json"), config.ratingRules, &log, config.flushProfileWrites) {}

    /// The answers that came in since the last frame (engine frame step 2).
    void DeliverDue() {
        remoteConfig.DeliverDue();
        consent.DeliverDue();
    }

    FileSaveStore saves;
    FileRemoteConfig remoteConfig;
    HeadlessShareSheet share;
    HeadlessConsentDialog consent;
    HeadlessRatingPrompt rating;

private:
    static std::filesystem::path InProfile(const EngineConfig& config, const char* name) {
        return config.profileFolder.empty() ? std::filesystem::path() : config.profileFolder / name;
    }
};

}  // namespace engine
