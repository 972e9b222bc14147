#pragma once
// Throwers on the loopback network in virtual time: peers with the game's layers and templates
// (the stone among them), a "Thrower" template made like a survivor character (capsule, kinematic
// body, network view, transform synchroniser, locomotion at 4 units per second) with the throw
// parts, and a scene with a 4 x 4 floor under the origin and nothing else, so a stone flies until
// the test puts something in its way. Every peer's log and the host's are watched for errors.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/Layers.h"
#include "content/MatchScene.h"
#include "content/ThrowParts.h"
#include "content/Templates.h"
#include "platform/Collider.h"
#include "platform/LocomotionController.h"
#include "platform/NetworkView.h"
#include "platform/RigidBody.h"
#include "platform/TransformSync.h"
#include "survivor/Throw.h"
#include "tests/net/LoopbackFixture.h"
#include "tests/support/ErrorWatch.h"

namespace throwtest {

using nettest::Peer;
using platform::SceneObject;
using platform::Vec3;

inline constexpr const char* kThrower = "Thrower";
inline constexpr float kWalkSpeed = 4;

/// The game's character shape on `object`: an upright capsule 2 tall, radius 0.5, at its feet.
inline void CharacterBody(SceneObject& object, const char* tag, const char* layer) {
    object.SetTag(tag);
    object.SetLayer(platform::CurrentEngine().Physics().LayerIndex(layer));
    auto& body = object.AddComponent<platform::RigidBody>();
    body.SetKinematic(true);
    body.SetFreezeRotation(true);
    auto& capsule = object.AddComponent<platform::CapsuleCollider>();
    capsule.SetHeight(2);
    capsule.SetRadius(0.5f);
    capsule.SetCenter({0, 1, 0});
}

inline std::shared_ptr<engine::Catalog> ThrowCatalog() {
    auto catalog = std::make_shared<engine::Catalog>();
    content::RegisterTemplates(*catalog);
    catalog->AddTemplate(kThrower, [](SceneObject& o) {
        o.AddComponent<platform::NetworkView>();
        o.AddComponent<platform::TransformSync>();
        CharacterBody(o, "Player", "Player");
        o.AddComponent<platform::LocomotionController>().SetSpeed(kWalkSpeed, kWalkSpeed);
        content::AddThrowParts(o);
    });
    catalog->AddScene(0, "Range", [](platform::Engine& engine) {
        auto floor = engine.Scenes().CreateObject("Floor");
        floor->SetPosition({0, -0.5f, 0});
        floor->AddComponent<platform::BoxCollider>().SetSize({4, 1, 4});
    });
    return catalog;
}

class ThrowWorld : public nettest::LoopbackWorld {
public:
    explicit ThrowWorld(net::LoopbackConfig net = {}) : LoopbackWorld(net), catalog_(ThrowCatalog()) {}

    /// A peer in the room: the first creates it, the others join.
    Peer& AddPeer(const std::string& name) {
        Peer& added = LoopbackWorld::AddPeer(name, content::GameEngineConfig(catalog_, 7 + peers.size()), 0);
        added.Net().Connect();
        EXPECT_TRUE(Until([&] { return added.Net().IsConnected(); }));
        if (peers.size() == 1) {
            platform::RoomOptions options;
            options.name = "range";
            added.Net().CreateRoom(options);
        } else {
            added.Net().JoinRoom("range");
        }
        EXPECT_TRUE(Until([&] { return added.Net().InRoom(); }));
        Advance(0.2);
        return added;
    }

    /// A thrower of `owner`'s at `position` facing +z, on every peer; its view id.
    int Thrower(Peer& owner, Vec3 position = {}) {
        auto object = owner.Net().Instantiate(kThrower, position, {});
        Advance(0.3);
        return object->GetComponent<platform::NetworkView>()->ViewId();
    }
    static survivor::Throw& ThrowOf(Peer& peer, int id) { return *peer.Object(id)->GetComponent<survivor::Throw>(); }
    static platform::Animator& AnimatorOf(Peer& peer, int id) {
        return *peer.Object(id)->GetComponent<platform::Animator>();
    }
    static std::vector<platform::Handle<SceneObject>> Stones(Peer& peer) {
        return peer.engine->Scenes().FindWithTag("Stone");
    }

    /// One frame of every peer.
    void Frame() { runner.Advance(1.0 / 60.0); }
    bool Until(const std::function<bool()>& done, double limit = 5.0) { return runner.RunUntil(done, limit); }

private:
    std::shared_ptr<engine::Catalog> catalog_;
};

struct ThrowTest : ::testing::Test, ThrowWorld {
    void TearDown() override { errors.Check(); }
};

}  // namespace throwtest
