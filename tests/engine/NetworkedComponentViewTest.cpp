#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/NetworkView.h"
#include "platform/NetworkedComponent.h"

namespace {

// Notes which view View() gives while this component is being destroyed.
class Probe : public platform::NetworkedComponent {
public:
    const platform::NetworkView* seenOnDestroy = nullptr;

protected:
    void OnDestroy() override { seenOnDestroy = &View(); }
};

// View() remembers the view it found: it must still see a view added after a failed look, keep
// the first one attached while it lives, and move on to the next view once it is destroyed, also
// while something still holds the destroyed one.
TEST(NetworkedComponentView, FollowsViewsAddedAndDestroyedLater) {
    engine::EngineConfig config;
    config.catalog = std::make_shared<engine::Catalog>();
    engine::Engine eng(config);
    auto object = eng.Scenes().CreateObject("probe");
    auto& probe = object->AddComponent<Probe>();
    EXPECT_THROW(probe.View(), platform::MissingObjectError);

    auto& first = object->AddComponent<platform::NetworkView>();
    EXPECT_EQ(&probe.View(), &first);
    auto& second = object->AddComponent<platform::NetworkView>();
    EXPECT_EQ(&probe.View(), &first) << "the first view attached stays the one";
    eng.Scenes().Destroy(first);
    eng.Frame();
    EXPECT_EQ(&probe.View(), &second);

    auto& third = object->AddComponent<platform::NetworkView>();
    EXPECT_EQ(&probe.View(), &second);
    auto held = second.weak_from_this().lock();
    eng.Scenes().Destroy(second);
    eng.Scenes().Destroy(probe);
    auto keepProbe = probe.weak_from_this().lock();
    eng.Frame();
    EXPECT_EQ(static_cast<Probe&>(*keepProbe).seenOnDestroy, &third) << "the held, destroyed view is passed over";

    auto& late = object->AddComponent<Probe>();
    eng.Scenes().Destroy(third);
    eng.Frame();
    EXPECT_THROW(late.View(), platform::MissingObjectError);
    auto& fourth = object->AddComponent<platform::NetworkView>();
    EXPECT_EQ(&late.View(), &fourth) << "a view added after a failed look";
}

}  // namespace
