#pragma once
// Per-device stored settings: small typed values under text keys that survive a restart.

#include <string>
#include <string_view>

namespace platform {

class StoredSettings {
public:
    virtual ~StoredSettings() = default;
    virtual int GetInt(std::string_view key, int fallback = 0) const = 0;
    virtual float GetFloat(std::string_view key, float fallback = 0) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view fallback = "") const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    /// Writes pending changes to the device now (they are also written at the end of each frame).
    virtual void Save() = 0;
};

}  // namespace platform
