#pragma once
// What the app asks of the device around the game.

#include <string>
#include <string_view>

namespace platform {

class AppShell {
public:
    virtual ~AppShell() = default;
    virtual void OpenUrl(std::string_view url) = 0;
    /// Asks the app to end; runners stop the peer after the current frame.
    virtual void Quit() = 0;
    virtual bool QuitRequested() const = 0;
    /// The app's version text, for example "1.0.3".
    virtual const std::string& Version() const = 0;
    /// The app's identifier, for example "com.example.chase".
    virtual const std::string& Identifier() const = 0;
};

}  // namespace platform
