#pragma once
// The app around a headless engine: links are recorded, quitting is a flag the runners read.

#include <string>
#include <vector>

#include "platform/AppShell.h"

namespace engine {

class HeadlessApp : public platform::AppShell {
public:
    HeadlessApp(std::string version, std::string identifier)
        : version_(std::move(version)), identifier_(std::move(identifier)) {}
    void OpenUrl(std::string_view url) override { openedUrls_.emplace_back(url); }
    void Quit() override { quitRequested_ = true; }
    bool QuitRequested() const override { return quitRequested_; }
    const std::string& Version() const override { return version_; }
    const std::string& Identifier() const override { return identifier_; }
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

private:
    std::string version_, identifier_;
    std::vector<std::string> openedUrls_;
    bool quitRequested_ = false;
};

}  // namespace engine
