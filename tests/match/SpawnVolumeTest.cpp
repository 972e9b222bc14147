// Drawing a point inside a spawn volume whose shape does not fill its bounds: the map's own
// volumes are boxes, where no draw ever misses, so a sphere shows the redraw.

#include <gtest/gtest.h>

#include "engine/RecordingLog.h"
#include "engine/SeededRandom.h"
#include "match/SpawnVolume.h"
#include "platform/Collider.h"
#include "tests/support/BareEngine.h"

namespace {

using engine::RecordingLog;

struct SpawnVolume : ::testing::Test, testsupport::BareEngine {
    RecordingLog log;
    platform::SphereCollider* ball = nullptr;
    const platform::Vec3 centre{10, 2, -3};

    void SetUp() override {
        Boot();
        auto object = eng->Scenes().CreateObject("volume");
        object->SetPosition(centre);
        ball = &object->AddComponent<platform::SphereCollider>();
        ball->SetRadius(1);
    }
};

// Always the top end of the range: the far corner of the bounds, which no sphere holds.
class CornerRandom : public platform::RandomSource {
public:
    int Range(int, int maxExclusive) override { return maxExclusive - 1; }
    float Range(float, float max) override { return max; }
    float Value() override { return 1; }
};

TEST_F(SpawnVolume, EveryPointLiesInsideTheShapeAndTheDrawsSpreadOverAllThreeAxes) {
    engine::SeededRandom random(7);
    platform::Vec3 low = centre, high = centre;
    constexpr int kPoints = 200;
    for (int i = 0; i < kPoints; ++i) {
        const platform::Vec3 p = match::RandomPointIn(*ball, random, log);
        ASSERT_LE((p - centre).Length(), 1.0001f) << "point " << i;
        low = platform::Min(low, p);
        high = platform::Max(high, p);
    }
    // Not a fixed axis nor the centre: each axis reaches well into both halves of the sphere.
    for (float spread : {high.x - low.x, high.y - low.y, high.z - low.z}) EXPECT_GT(spread, 1.2f);
    // A sphere fills about half of its box, so some draws missed and were drawn again.
    const std::size_t redraws = log.Count(RecordingLog::Level::Info, "Out of the collider");
    EXPECT_GT(redraws, std::size_t{kPoints / 4});
    EXPECT_LT(redraws, std::size_t{kPoints * 2});
    EXPECT_EQ(log.Total(RecordingLog::Level::Error), 0u);
}

TEST_F(SpawnVolume, AVolumeNoDrawHitsGivesUpOnItsCentreWithOneErrorLine) {
    CornerRandom corner;
    const platform::Vec3 p = match::RandomPointIn(*ball, corner, log);
    EXPECT_TRUE(platform::ApproximatelyEqual(p, centre));
    EXPECT_EQ(log.Count(RecordingLog::Level::Info, "Out of the collider"), std::size_t{match::kMaxSpawnDraws});
    EXPECT_EQ(log.Count(RecordingLog::Level::Error, "no point found inside volume"), 1u);
}

}  // namespace
