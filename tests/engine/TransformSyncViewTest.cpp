#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/NetworkView.h"
#include "platform/TransformSync.h"

namespace {

using platform::Vec3;

// Hands its object's synchroniser a pose while the object is being destroyed: by then the view
// is destroyed but still held by its object.
class PoseOnDestroy : public platform::Component {
public:
    platform::TransformSync* sync = nullptr;  ///< on the same object, so alive while this runs
    Vec3 seen{-1, -1, -1};

protected:
    void OnDestroy() override {
        platform::TransformSyncHooks::ReceivePose(*sync, {7, 0, 0}, {}, true);
        seen = Object().Position();
    }
};

// Without a network every view is this peer's own, so poses from elsewhere are ignored while the
// object has a view and applied once it has none: the synchroniser must notice the view going.
TEST(TransformSyncView, PosesApplyOnceTheViewIsGone) {
    engine::EngineConfig config;
    config.catalog = std::make_shared<engine::Catalog>();
    engine::Engine eng(config);

    auto alone = eng.Scenes().CreateObject("view removed");
    auto& view = alone->AddComponent<platform::NetworkView>();
    auto& sync = alone->AddComponent<platform::TransformSync>();
    eng.Frame();
    platform::TransformSyncHooks::ReceivePose(sync, {1, 0, 0}, {}, true);
    EXPECT_EQ(alone->Position(), Vec3(0, 0, 0));
    eng.Scenes().Destroy(view);
    eng.Frame();
    platform::TransformSyncHooks::ReceivePose(sync, {5, 0, 0}, {}, true);
    EXPECT_EQ(alone->Position(), Vec3(5, 0, 0));

    auto doomed = eng.Scenes().CreateObject("object destroyed");
    doomed->AddComponent<platform::NetworkView>();
    auto& doomedSync = doomed->AddComponent<platform::TransformSync>();
    platform::TransformSyncHooks::ReceivePose(doomedSync, {3, 0, 0}, {}, true);
    auto& probe = doomed->AddComponent<PoseOnDestroy>();
    probe.sync = &doomedSync;
    eng.Frame();
    EXPECT_EQ(doomed->Position(), Vec3(0, 0, 0));
    auto keep = probe.weak_from_this().lock();
    eng.Scenes().Destroy(*doomed);
    eng.Frame();
    EXPECT_EQ(static_cast<PoseOnDestroy&>(*keep).seen, Vec3(7, 0, 0));
}

}  // namespace
