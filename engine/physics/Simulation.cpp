#include "engine/physics/Simulation.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/physics/BulletConversions.h"
#include "engine/replay/WorkRecorder.h"

namespace engine {

using bullet::ToBullet;

namespace {

/// Bullet's world, except that the step refreshes the bounds of bodies only. Bullet counts an
/// immovable object as active, and would otherwise refresh every obstacle of the map at every
/// step and keep its broadphase from settling them; obstacles report their own moves instead
/// (SimStatic::Place).
class BodiesFirstWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void updateAabbs() override {
        // The bodies that can move are Bullet's own list of them: a look at every object of the
        // map at every step would cost more than the refresh itself.
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (getForceUpdateAllAabbs() || body->isActive()) updateSingleAabb(body);
        }
    }

    void internalSingleStepSimulation(btScalar timeStep) override {
        if (!NothingCanMove()) {
            btDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
            return;
        }
        // Nothing in the world can move (kinematic bodies wait outside it while nothing could
        // meet them), so Bullet's islands and solver would only file every obstacle as fixed
        // again. What is left of its step is the broadphase's upkeep, whose trees the sweeps
        // walk, and the step's bookkeeping.
        btDispatcherInfo& dispatchInfo = getDispatchInfo();
        dispatchInfo.m_timeStep = timeStep;
        dispatchInfo.m_stepCount = 0;
        dispatchInfo.m_debugDraw = getDebugDrawer();
        performDiscreteCollisionDetection();
        getSolverInfo().m_timeStep = timeStep;
    }

    /// Whether no body, constraint or action in the world could move anything.
    bool NothingCanMove() const {
        return m_nonStaticRigidBodies.size() == 0 && m_constraints.size() == 0 && m_actions.size() == 0 &&
               m_predictiveManifolds.size() == 0 && !m_internalPreTickCallback && !m_internalTickCallback;
    }

    /// A step of `timeStep` with no sub-steps, as stepSimulation(timeStep, 0, timeStep) makes it,
    /// where nothing can move, no pair overlaps and nothing draws; false, doing nothing, where
    /// that does not hold. Of Bullet's step, whose walks over the bodies find none, what remains
    /// is the broadphase's upkeep (the trees the sweeps walk) and the times it keeps.
    bool StepWhereNothingMoves(btScalar timeStep) {
        if (!NothingCanMove() || getDebugDrawer() || m_synchronizeAllMotionStates ||
            m_broadphasePairCache->getOverlappingPairCache()->getNumOverlappingPairs() != 0)
            return false;
        m_localTime = m_latencyMotionStateInterpolation ? 0 : timeStep;
        m_fixedTimeStep = 0;
        if (btFuzzyZero(timeStep)) return true;
        btDispatcherInfo& dispatchInfo = getDispatchInfo();
        dispatchInfo.m_timeStep = timeStep;
        dispatchInfo.m_stepCount = 0;
        dispatchInfo.m_debugDraw = getDebugDrawer();
        updateAabbs();
        computeOverlappingPairs();
        getSolverInfo().m_timeStep = timeStep;
        return true;
    }

    void saveKinematicState(btScalar timeStep) override {
        // Bullet looks at every object for kinematic bodies, in case one turned kinematic after
        // it joined; ours join again when they do (SimBody::Configure), so they are in the list
        // of bodies that can move, and each body's state is its own.
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
                body->saveKinematicState(timeStep);
        }
    }
};

/// Bullet's default pools hold 4096 contact manifolds and as many pair algorithms, about 4 MiB
/// written in full at start-up, for every peer; even 128 and 256 (880 and 192 bytes each) were
/// 161 KiB a peer, every element written when the world is made. A match has no dynamic solid,
/// so the only pairs Bullet makes are the character mover's contact tests, one at a time; past
/// the pools Bullet allocates from the heap, so a small pool only costs a little speed in a crowd.
btDefaultCollisionConstructionInfo PoolsForScene() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16;  // manifolds (touching solid pairs)
    info.m_defaultMaxCollisionAlgorithmPoolSize = 32;  // pair algorithms (overlapping pairs)
    return info;
}

/// Whether two values hold the same bytes (a -0 is not a 0, and a NaN is itself).
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

/// Bullet's broadphase, except that it does not look for overlapping pairs while none can form.
/// Immovable and kinematic things never meet each other and a body without a solid collider
/// meets nothing, so until a dynamic solid joins, every pair Bullet's trees offered would be
/// turned away by the collision groups: in a match of characters that is every pair, at the
/// price of a tree walk for each character's move. The trees themselves are kept exactly as
/// Bullet keeps them, so the sweeps that walk them see the same order; once a body that can
/// pair joins, pairs are found as Bullet always finds them (its own pairs at its joining).
class Simulation::PairsWhenPossibleBroadphase final : public btDbvtBroadphase {
public:
    PairsWhenPossibleBroadphase() { m_deferedcollide = true; }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override {
        if (CanPair(collisionFilterGroup, collisionFilterMask)) ++pairing_;
        m_deferedcollide = pairing_ == 0;
        return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                             collisionFilterMask, dispatcher);
    }

    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        if (CanPair(proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask)) --pairing_;
        btDbvtBroadphase::destroyProxy(proxy, dispatcher);
        m_deferedcollide = pairing_ == 0;
    }

    void calculateOverlappingPairs(btDispatcher* dispatcher) override {
        // Deferred, the step would walk the trees against each other; while nothing can pair
        // the walk is skipped, and otherwise pairs were found at every move already.
        const bool deferred = m_deferedcollide;
        m_deferedcollide = false;
        btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
        m_deferedcollide = deferred;
    }

    /// Whether a body of this group and mask could pair with anything here.
    bool PairsPossibleWith(int group, int mask) const { return pairing_ > 0 || CanPair(group, mask); }
    bool PairsPossible() const { return pairing_ > 0; }

    /// Whether the proxy might pair with something: the others either meet nothing or are
    /// immovable or kinematic things that meet neither kind, and no two of those ever pair.
    static bool CanPair(int group, int mask) {
        constexpr int fixed = simgroup::Static | simgroup::Kinematic;
        if (mask == 0) return false;
        return (group & ~fixed) != 0 || (mask & fixed) != 0;
    }

private:
    int pairing_ = 0;
};

Simulation::Simulation()
    : config_(std::make_unique<btDefaultCollisionConfiguration>(PoolsForScene())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      broadphase_(std::make_unique<PairsWhenPossibleBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<BodiesFirstWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
    world_->setGravity(ToBullet(gravity_));
    // Only moving bodies need a refresh at each step (see BodiesFirstWorld).
    world_->setForceUpdateAllAabbs(false);
}

Simulation::~Simulation() = default;

void Simulation::ObstaclesChanged() {
    // Drawn from one count for all simulations (peers share a process), so that a simulation
    // made where an old one was can never repeat the old one's value.
    static std::atomic<std::uint64_t> versions{0};
    obstaclesVersion_ = versions.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Simulation::SetRecorder(WorkRecorder* recorder) {
    if (recorder_) recorder_->SetWaitingBodies(nullptr);
    recorder_ = recorder;
    // The replay puts them into its world, as the library alone would have them.
    if (recorder_) recorder_->SetWaitingBodies(&waiting_);
}

void Simulation::SetGravity(platform::Vec3 gravity) {
    gravity_ = gravity;
    world_->setGravity(ToBullet(gravity));
}

void Simulation::AddBody(btRigidBody& body, int group, int mask) {
    const bool kinematic = (group & simgroup::Kinematic) != 0 && !PairsWhenPossibleBroadphase::CanPair(group, mask);
    if (kinematic && !broadphase_->PairsPossible()) {
        waiting_.push_back({&body, group, mask});
        return;
    }
    if (!kinematic && broadphase_->PairsPossibleWith(group, mask) && !waiting_.empty()) {
        // Before it, so that it meets them as it joins.
        for (const WaitingBody& w : waiting_) world_->addRigidBody(w.body, w.group, w.mask);
        waiting_.clear();
    }
    world_->addRigidBody(&body, group, mask);
}

void Simulation::RemoveBody(btRigidBody& body) {
    if (body.isInWorld()) {
        world_->removeRigidBody(&body);
        return;
    }
    std::erase_if(waiting_, [&](const WaitingBody& w) { return w.body == &body; });
}

void Simulation::Step(float seconds) {
    // What Bullet's step does for a kinematic body in its world (with no sub-steps).
    if (!btFuzzyZero(seconds))
        for (WaitingBody& w : waiting_)
            if (w.body->getActivationState() != ISLAND_SLEEPING) MeasureVelocity(w, seconds);
    if (recorder_) recorder_->Step(*world_, seconds);
    // No sub-steps and no interpolation: the engine already runs physics at its fixed step.
    if (static_cast<BodiesFirstWorld&>(*world_).StepWhereNothingMoves(seconds)) return;
    world_->stepSimulation(seconds, 0, seconds);
}

void Simulation::MeasureVelocity(WaitingBody& w, float seconds) {
    // Bullet measures a kinematic body's velocities from its last measured pose to its pose now
    // and keeps the pose now for the next measure: nothing else. A body standing still was
    // measured from that very pose to itself last time too, and the answer depends on those
    // alone, so while its velocities are still that answer, measuring writes what is there.
    btRigidBody& body = *w.body;
    const btTransform& pose = body.getWorldTransform();
    const bool still = !body.getMotionState() && SameBits(pose, body.getInterpolationWorldTransform());
    WaitingBody::StillMeasure& m = w.still;
    if (still && m.known && SameBits(seconds, m.seconds) && SameBits(pose, m.pose) &&
        SameBits(body.getLinearVelocity(), m.linear) && SameBits(body.getAngularVelocity(), m.angular) &&
        SameBits(body.getInterpolationLinearVelocity(), m.linear) &&
        SameBits(body.getInterpolationAngularVelocity(), m.angular))
        return;
    body.saveKinematicState(seconds);
    m.known = still;
    if (still) {
        m.seconds = seconds;
        m.pose = pose;
        m.linear = body.getLinearVelocity();
        m.angular = body.getAngularVelocity();
    }
}

void Simulation::WakeBodiesIn(const btVector3& min, const btVector3& max) {
    auto& objects = world_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        if (o->isStaticOrKinematicObject() || o->getActivationState() != ISLAND_SLEEPING) continue;
        btVector3 oMin, oMax;
        o->getCollisionShape()->getAabb(o->getWorldTransform(), oMin, oMax);
        if (TestAabbAgainstAabb2(min, max, oMin, oMax)) o->activate(true);
    }
}

std::unique_ptr<btConvexShape> MakeBulletShape(const geometry::Shape& shape) {
    // Bullet dislikes degenerate shapes; a hair of thickness keeps the solver sane.
    constexpr float kThinnest = 1e-3f;
    if (shape.kind == geometry::ShapeKind::Box) {
        const btVector3 he(std::max(shape.halfExtents.x, kThinnest), std::max(shape.halfExtents.y, kThinnest),
                           std::max(shape.halfExtents.z, kThinnest));
        auto box = std::make_unique<btBoxShape>(he);
        // The margin lies inside the extents; keep it small against thin boxes.
        box->setMargin(std::min<btScalar>(0.04f, 0.2f * he[he.minAxis()]));
        return box;
    }
    const float radius = std::max(shape.radius, kThinnest);
    if (shape.halfSegment <= 0) return std::make_unique<btSphereShape>(radius);
    return std::make_unique<btCapsuleShape>(radius, 2 * shape.halfSegment);
}

SimStatic::SimStatic(Simulation& sim, const geometry::Shape& shape) : sim_(sim), shape_(MakeBulletShape(shape)) {
    object_.setCollisionShape(shape_.get());
    object_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    sim_.World().addCollisionObject(&object_, simgroup::Static,
                                    simgroup::All ^ (simgroup::Static | simgroup::Kinematic));
    sim_.ObstaclesChanged();
}

SimStatic::~SimStatic() {
    sim_.World().removeCollisionObject(&object_);
    sim_.ObstaclesChanged();
}

void SimStatic::Place(const geometry::Shape& world) {
    const btTransform pose = ToBullet(world.centre, world.rotation);
    if (placed_ && pose == object_.getWorldTransform()) return;
    btVector3 oldMin, oldMax;
    object_.getCollisionShape()->getAabb(object_.getWorldTransform(), oldMin, oldMax);
    object_.setWorldTransform(pose);
    sim_.World().updateSingleAabb(&object_);
    sim_.ObstaclesChanged();
    btVector3 newMin, newMax;
    object_.getCollisionShape()->getAabb(pose, newMin, newMax);
    if (placed_) {
        oldMin.setMin(newMin);
        oldMax.setMax(newMax);
        sim_.WakeBodiesIn(oldMin, oldMax);
    } else {
        sim_.WakeBodiesIn(newMin, newMax);
    }
    placed_ = true;
}

void SimStatic::Exempt(std::uint64_t serial, btCollisionObject* body) {
    if (serial == exemptSerial_) return;
    sim_.ObstaclesChanged();
    if (exempt_) object_.setIgnoreCollisionCheck(exempt_, false);
    exemptSerial_ = serial;
    exempt_ = body;
    if (exempt_) object_.setIgnoreCollisionCheck(exempt_, true);
}

}  // namespace engine
