#pragma once
// A survivor bot's identity: its name, shown above it on every peer, and its return from jail.
// It is also the bot's capture mode: PlayerHealth (bot mode) runs the bot's capture through it.
//
// Which copies act:
// - start-up: the master client draws the name and sends "RPC_Name" to all; every peer gathers
//   the release areas;
// - RPC_Name: every peer sets the name and its label;
// - SetPos (on ReleasePrisoners): every peer clears its prisoner flag, so whichever peer is
//   master client later can capture the bot again; the master client alone moves it to a
//   random point of a release area and teleports it for the others;
// - the capture (CaptureMode): the master client halts, cages, resumes and reports the bot;
//   every copy sets the prisoner flags.

#include <string>
#include <vector>

#include "match/Notification.h"
#include "platform/Collider.h"
#include "platform/NetworkedComponent.h"
#include "platform/TextLabel.h"
#include "survivor/CaptureMode.h"

namespace bots {

class FriendlyAiControl;

class AiManager : public platform::NetworkedComponent, public survivor::CaptureMode {
public:
    /// The name label; set with the template.
    platform::Handle<platform::TextLabel> text;
    std::string aiName;
    /// The bot is a prisoner.
    bool inPrison = false;
    /// The release areas: the collider of each object tagged "Respawn", gathered at start-up.
    std::vector<platform::Handle<platform::Collider>> respawnPositions;
    platform::Handle<FriendlyAiControl> _aiControl;

    const std::string& AIName() const { return aiName; }
    /// Remote call target, one string: the bot's name.
    void RPC_Name(std::string message);
    /// ReleasePrisoners handler.
    void SetPos();

    // CaptureMode.
    bool IsPrisoner() const override { return inPrison; }
    bool DrivesCapture() const override;
    void Halt() override;
    void PutInCage(platform::Vec3 cagePoint) override;
    void Resume() override;
    std::string PrisonerName() const override { return aiName; }
    void BecomePrisoner() override;

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnStart() override;

private:
    FriendlyAiControl* Control();
    match::Notification::Subscription release_;
};

}  // namespace bots
