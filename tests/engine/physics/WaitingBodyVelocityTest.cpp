// A kinematic body waiting outside Bullet's world has its velocities measured at every step as
// Bullet's world would measure them: held bit for bit to a twin body that Bullet measures at
// every step, through standing still, moving, turning, coming back to an old pose, a velocity
// set from outside and a change of the step's length.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/physics/Simulation.h"
#include "tests/support/SameBits.h"

namespace {

using testsupport::SameBits;

void MakeKinematic(btRigidBody& body) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
}

TEST(WaitingBodyVelocity, IsMeasuredAsBulletMeasuresItAtEveryStep) {
    btSphereShape shape(0.5f);
    btRigidBody waiting(0, nullptr, &shape), twin(0, nullptr, &shape);
    MakeKinematic(waiting);
    MakeKinematic(twin);
    engine::Simulation sim;
    // Nothing in the world could meet it, so it waits outside.
    sim.AddBody(waiting, engine::simgroup::Kinematic,
                engine::simgroup::All ^ (engine::simgroup::Static | engine::simgroup::Kinematic));
    ASSERT_FALSE(waiting.isInWorld());

    struct Step {
        const char* what;
        btVector3 position;
        float turn;  ///< about y, radians
        float seconds;
        bool setVelocity = false;  ///< from outside, before the step
    };
    const btVector3 home(1, 0, 2), away(1.25f, 0, 2);
    const Step steps[] = {
        {"still", home, 0.3f, 0.02f},          {"still again", home, 0.3f, 0.02f},
        {"still once more", home, 0.3f, 0.02f}, {"moves", away, 0.3f, 0.02f},
        {"still after moving", away, 0.3f, 0.02f}, {"still", away, 0.3f, 0.02f},
        {"turns in place", away, 0.5f, 0.02f},  {"still after turning", away, 0.5f, 0.02f},
        {"still", away, 0.5f, 0.02f},           {"back home", home, 0.3f, 0.02f},
        {"still at home", home, 0.3f, 0.02f},   {"still", home, 0.3f, 0.02f},
        {"velocity set from outside", home, 0.3f, 0.02f, true},
        {"still", home, 0.3f, 0.02f},           {"a longer step", home, 0.3f, 0.03f},
        {"still, longer", home, 0.3f, 0.03f},   {"still, longer", home, 0.3f, 0.03f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const btTransform pose(btQuaternion(btVector3(0, 1, 0), s.turn), s.position);
        for (btRigidBody* body : {&waiting, &twin}) {
            body->setWorldTransform(pose);
            if (s.setVelocity) {
                body->setLinearVelocity(btVector3(3, 0, 0));
                body->setAngularVelocity(btVector3(0, 1, 0));
            }
        }
        sim.Step(s.seconds);
        twin.saveKinematicState(s.seconds);
        EXPECT_TRUE(SameBits(waiting.getLinearVelocity(), twin.getLinearVelocity()));
        EXPECT_TRUE(SameBits(waiting.getAngularVelocity(), twin.getAngularVelocity()));
        EXPECT_TRUE(SameBits(waiting.getInterpolationLinearVelocity(), twin.getInterpolationLinearVelocity()));
        EXPECT_TRUE(SameBits(waiting.getInterpolationAngularVelocity(), twin.getInterpolationAngularVelocity()));
        EXPECT_TRUE(SameBits(waiting.getInterpolationWorldTransform(), twin.getInterpolationWorldTransform()));
    }
    EXPECT_NEAR(twin.getLinearVelocity().x(), 0, 1e-6f) << "it ended standing still";
    sim.RemoveBody(waiting);
}

}  // namespace
