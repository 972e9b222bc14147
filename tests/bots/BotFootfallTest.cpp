// Both bots on the default map, from the game's templates: walking raises footfalls from the
// locomotion cycle on the master client and on the peers that only see the bot move; a bot that
// stands raises none; a footstep never repeats the clip played just before; and the body counts
// as grounded all the way.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bots/AICharacterControl.h"
#include "bots/ThirdPersonCharacter.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "tests/bots/EnemyBotWorld.h"
#include "tests/bots/FriendlyAiControlFixture.h"

namespace {

using nettest::Peer;
using platform::AnimationEvent;
using platform::Animator;
using platform::AudioSource;
using platform::SceneObject;
using platform::Vec3;

/// Counts the footfalls its object's animations raise.
class FootfallCounter : public platform::Component {
public:
    int footfalls = 0;

protected:
    void OnAnimationEvent(AnimationEvent event) override {
        if (event == AnimationEvent::PlayFootStepAudio) ++footfalls;
    }
};

/// What one peer's copy of a bot did while it was watched.
struct Watched {
    platform::Handle<FootfallCounter> counter;
    platform::Handle<AudioSource> steps;
    int seenShots = 0;
    std::string lastStep;
    int steps_heard = 0;
    int repeats = 0;  ///< a step that played the same clip as the one before it
    float walked = 0;  ///< units along the ground
    Vec3 at;

    int Footfalls() const { return counter ? counter->footfalls : 0; }
};

/// Watches peer `on`'s copy of `bot`, whose footsteps play on `steps`.
Watched Watch(Peer& on, SceneObject& bot, AudioSource& steps) {
    platform::CurrentEngineScope current(*on.engine);
    Watched w;
    w.counter = platform::Handle<FootfallCounter>(&bot.AddComponent<FootfallCounter>());
    w.steps = platform::Handle<AudioSource>(&steps);
    w.seenShots = steps.OneShotCount();
    w.at = bot.Position();
    return w;
}

/// Called after every frame of any peer: takes in the footsteps played since the last call.
void Observe(Watched& w, const SceneObject& bot) {
    const Vec3 now = bot.Position();
    w.walked += std::hypot(now.x - w.at.x, now.z - w.at.z);
    w.at = now;
    auto* source = w.steps.Get();
    if (!source || source->OneShotCount() == w.seenShots) return;
    // At most one footfall in a frame, so the last one-shot is the only one since.
    EXPECT_EQ(source->OneShotCount(), w.seenShots + 1);
    w.seenShots = source->OneShotCount();
    if (source->LastOneShot() == w.lastStep) ++w.repeats;
    w.lastStep = source->LastOneShot();
    ++w.steps_heard;
}

/// Footfalls a body walking `walked` units at `speed` should raise: two per cycle.
float Expected(const Animator& animator, float walked, float speed) {
    return 2 * walked / (speed * animator.CycleSeconds(speed));
}

TEST(BotFootfalls, AWalkingEnemyBotStepsOnEveryPeerGroundedAllTheWayAndAStandingOneNever) {
    for (bool patrols : {true, false}) {
        SCOPED_TRACE(patrols ? "patrolling" : "standing");
        bottest::EnemyBotWorld w(2, {-9, 0, -6}, 0, "Nobody", patrols);
        const int master = w.Master();
        const int other = 1 - master;
        std::vector<Watched> watched;
        for (int on : {master, other})
            watched.push_back(Watch(w.P(on), w.Bot(on), *w.Control(on).FootAudioSrc));
        int frames = 0, grounded = 0;
        w.Until([&] {
            for (std::size_t i = 0; i < watched.size(); ++i) Observe(watched[i], w.Bot(i == 0 ? master : other));
            ++frames;
            if (w.Control(master).character()->IsGrounded()) ++grounded;
            return false;
        }, 10);
        EXPECT_EQ(grounded, frames) << "the ground ray reaches the floor under the feet";
        const float speed = w.Control(master).agent->speed;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            const Watched& seen = watched[i];
            SCOPED_TRACE(i == 0 ? "master client" : "other peer");
            EXPECT_EQ(seen.repeats, 0);
            EXPECT_EQ(seen.steps_heard, seen.Footfalls()) << "each footfall plays one step";
            if (!patrols) {
                EXPECT_EQ(seen.Footfalls(), 0);
                continue;
            }
            ASSERT_GT(seen.walked, 10.0f);
            const float expected = Expected(*w.Bot(master).GetComponent<Animator>(), seen.walked, speed);
            EXPECT_GT(seen.Footfalls(), 0.75f * expected) << "walked " << seen.walked;
            EXPECT_LT(seen.Footfalls(), 1.15f * expected + 1) << "walked " << seen.walked;
        }
    }
}

TEST(BotFootfalls, AWalkingSurvivorBotStepsOnEveryPeerGroundedAllTheWay) {
    bottest::BotWorld world;
    Peer& master = world.Master();
    Peer& other = *world.peers.back();
    ASSERT_NE(&master, &other);
    std::vector<Peer*> order{&master, &other};
    std::vector<Watched> watched;
    for (Peer* p : order) watched.push_back(Watch(*p, bottest::BotWorld::Bot(*p), *bottest::BotWorld::Control(*p).AudioSrc));
    int frames = 0, grounded = 0;
    world.Until([&] {
        for (std::size_t i = 0; i < watched.size(); ++i) Observe(watched[i], bottest::BotWorld::Bot(*order[i]));
        ++frames;
        if (bottest::BotWorld::Control(master).character()->IsGrounded()) ++grounded;
        return false;
    }, 10);
    EXPECT_EQ(grounded, frames);
    const float speed = bottest::BotWorld::Agent(master).speed;
    for (std::size_t i = 0; i < watched.size(); ++i) {
        const Watched& seen = watched[i];
        SCOPED_TRACE(order[i]->name);
        EXPECT_EQ(seen.repeats, 0);
        EXPECT_EQ(seen.steps_heard, seen.Footfalls());
        ASSERT_GT(seen.walked, 10.0f);
        const float expected = Expected(*bottest::BotWorld::Bot(master).GetComponent<Animator>(), seen.walked, speed);
        EXPECT_GT(seen.Footfalls(), 0.75f * expected) << "walked " << seen.walked;
        EXPECT_LT(seen.Footfalls(), 1.15f * expected + 1) << "walked " << seen.walked;
    }
}

}  // namespace
