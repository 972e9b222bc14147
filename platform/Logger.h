#pragma once
// The diagnostic log of one peer.

#include <string_view>

namespace platform {

class Logger {
public:
    virtual ~Logger() = default;
    virtual void Info(std::string_view message) = 0;
    virtual void Error(std::string_view message) = 0;
    /// Off: nothing more is written, at any level.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
};

}  // namespace platform
