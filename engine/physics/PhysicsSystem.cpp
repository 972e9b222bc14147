#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "engine/Engine.h"
#include "engine/HookOverrides.h"
#include "engine/SceneNode.h"
#include "engine/physics/BoxColliderImpl.h"
#include "engine/physics/CapsuleColliderImpl.h"
#include "engine/physics/ColliderIndex.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/NodeTable.h"
#include "engine/physics/RigidBodyImpl.h"
#include "engine/physics/SimBody.h"
#include "engine/physics/Simulation.h"
#include "engine/physics/SphereColliderImpl.h"
#include "engine/replay/WorkRecorder.h"

namespace engine {

using platform::Bounds;
using platform::Collider;
using platform::Handle;
using platform::LayerMask;
using platform::RaycastHit;
using platform::SceneObject;
using platform::TriggerQuery;
using platform::Vec3;

namespace {

// How near two shapes must come to count as touching. A pair that touches is let go only a
// little further apart, so that a body resting on a surface, which the solver keeps within a
// hair of it, does not flicker between touching and not.
constexpr float kTriggerEnterGap = 0.0f;
constexpr float kTriggerKeepGap = 0.01f;
constexpr float kCollisionEnterGap = 0.01f;
constexpr float kCollisionKeepGap = 0.03f;
/// Queries reach no further than this, so that an "endless" ray stays a number Bullet can use.
constexpr float kFarthestQuery = 1e6f;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool InMask(int layer, LayerMask mask) {
    return layer >= 0 && layer < 32 && ((static_cast<std::uint32_t>(mask) >> layer) & 1u) != 0;
}

struct ColliderRecord {
    ColliderLink* link = nullptr;
    std::uint64_t order = 0;  ///< link->order, at hand for sorting
    /// The scene node it is on (a component never changes objects); valid while it is joined.
    SceneNode* node = nullptr;
    std::uint64_t nodeId = 0;  ///< kept for leaving after the node went
    /// The trigger flag as of the last sync. A change of it is a change of the collider, which
    /// makes the next sync look at every collider, and every reader syncs first.
    bool trigger = false;
    ColliderIndex::Entry entry;
    geometry::Shape local;            ///< the link's LocalShape as of `localRevision`
    std::uint64_t localRevision = 0;  ///< the link's revision `local` was read at (0: never)
    geometry::Shape world;        ///< as of the last sync
    RigidBodyImpl* body = nullptr;  ///< the body moving it, as of the last sync
    bool bodyHere = false;          ///< `body` is on the collider's own object
    /// The ancestors the last sync looked at for `body`, from the parent up to the body's object
    /// or, without a body, to the root; -1: too many to keep. While no body joins or leaves and
    /// the chain is the same, so is the body.
    static constexpr int kKeptAncestors = 4;
    const SceneNode* ancestors[kKeptAncestors] = {};
    int ancestorCount = -1;
    std::unique_ptr<SimStatic> obstacle;  ///< a solid that is not part of its own object's body
    std::uint64_t obstacleRevision = 0;
    // What the last sync saw; while all three stay the same, syncing again would change nothing.
    std::uint64_t syncedTransform = 0;  ///< the object's transform version (0: never synced)
    std::uint64_t syncedRevision = 0;
    std::uint64_t syncedBodies = 0;  ///< World::bodiesVersion
    /// Numbers each placement of `world` across the whole world, so that a contact answer
    /// computed for two placements can be kept while neither is placed again.
    std::uint64_t placement = 0;
};

/// The exact contact answer for a pair, as of the placements and the gap it was computed for.
struct ContactAnswer {
    ContactTracker::Key key;
    std::uint64_t placementA = 0, placementB = 0;
    float gap = 0;
    bool touching = false;
    bool pointKnown = false;  ///< `point` was worked out (it is wanted only where a collision begins)
    Vec3 point;
};

bool Overlap(const Bounds& a, const Bounds& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
           a.min.z <= b.max.z && b.min.z <= a.max.z;
}

/// Whether two shapes are surely further apart than `gap`, judged by their bounds alone. Only a
/// pair with a rounded shape is judged: the distance between two shapes is at least the gap
/// between their bounds, while the box pair's test grows each box along its own axes, which
/// bounds do not follow closely. The pad keeps rounding in the bounds from deciding.
bool SurelyApart(const geometry::Shape& a, const Bounds& boundsA, const geometry::Shape& b, const Bounds& boundsB,
                 float gap) {
    if (a.kind == geometry::ShapeKind::Box && b.kind == geometry::ShapeKind::Box) return false;
    const float reach = gap + 1e-3f;
    return boundsA.min.x - boundsB.max.x > reach || boundsB.min.x - boundsA.max.x > reach ||
           boundsA.min.y - boundsB.max.y > reach || boundsB.min.y - boundsA.max.y > reach ||
           boundsA.min.z - boundsB.max.z > reach || boundsB.min.z - boundsA.max.z > reach;
}

enum class HookKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

/// One contact to report. Hooks may destroy either side, but nothing is released before the
/// scene flushes what was destroyed, after the frame's passes (Scene::FlushDestroyed): colliders
/// that are alive when a step reports stay alive through its dispatch.
struct ContactEvent {
    HookKind kind;
    Collider* a;
    Collider* b;
    /// The bodies moving each side as the step's sync found them, when `bodiesKnown`; they hold
    /// only while no node moved and no body joined or left since (World::BodiesSettled).
    RigidBodyImpl* bodyA = nullptr;
    RigidBodyImpl* bodyB = nullptr;
    bool bodiesKnown = false;
    Vec3 point;
    Vec3 velocityA, velocityB;
};

/// Names the contact hooks from outside the component (they are protected).
struct ContactHookProbe : platform::Component {
    using TriggerHook = void (Component::*)(Collider&);
    using CollisionHook = void (Component::*)(const platform::Collision&);
    static constexpr TriggerHook kTrigger[] = {&ContactHookProbe::OnTriggerEnter, &ContactHookProbe::OnTriggerStay,
                                               &ContactHookProbe::OnTriggerExit};
    static constexpr CollisionHook kCollision = &ContactHookProbe::OnCollisionEnter;
};

/// Whether the component's class overrides the hook: most components on a character (its
/// animator, sounds, labels) hear no contact at all, and a trigger stays touched step after step.
/// The hook is named at compile time, so that the base's address is a constant of the scan
/// over an object's components rather than looked up for each of them.
template <HookKind kind>
bool HasHook(platform::Component& c) {
    if constexpr (kind == HookKind::CollisionEnter) {
        return OverridesHook<ContactHookProbe>(c, ContactHookProbe::kCollision);
    } else {
        return OverridesHook<ContactHookProbe>(c, ContactHookProbe::kTrigger[static_cast<int>(kind)]);
    }
}

std::shared_ptr<Collider> AsCollider(const std::weak_ptr<platform::Component>& weak) {
    return std::static_pointer_cast<Collider>(weak.lock());
}

}  // namespace

struct PhysicsSystem::World {
    explicit World(Engine& e) : engine(e), index() {}
    ~World();

    /// Brings the world up to the scene. A query's sync (`query`: the layers it looks at) may
    /// leave waiting, in `waiting`, moved colliders it cannot see and Bullet never meets:
    /// triggers and parts of their own object's body, on other layers.
    void Sync(std::optional<LayerMask> query = std::nullopt);
    /// Brings one collider up to its object's pose, shape and body.
    void SyncCollider(ColliderRecord& rec);
    /// The collider's node has the ancestors its last sync found its body through.
    bool SameAncestors(const ColliderRecord& rec) const;
    void Report();
    void Dispatch(const std::vector<ContactEvent>& events);
    void Deliver(const ContactEvent& event, bool selfIsA);
    /// Nothing moved and no body joined or left since the report's sync: the bodies it found
    /// moving each collider still do.
    bool BodiesSettled() const {
        return engine.Scenes().TransformChanges() == reportMoves && bodiesVersion == reportBodies;
    }
    void Leave(ColliderLink& link, bool reportExits);
    bool Passes(const ColliderRecord& rec, LayerMask mask, TriggerQuery triggers) const;
    std::optional<RaycastHit> Cast(Vec3 origin, float radius, Vec3 direction, float maxDistance, LayerMask mask,
                                   TriggerQuery triggers);
    RigidBodyImpl* BodyMoving(const SceneObject& object) const;
    /// BodyMoving, noting in `noted` (when given) the ancestors it looked at on the way
    /// (ColliderRecord::ancestors).
    RigidBodyImpl* BodyMoving(const SceneNode& node, ColliderRecord* noted) const;

    Engine& engine;
    Simulation sim;
    ColliderIndex index;
    ContactTracker contacts;
    std::map<std::uint64_t, ColliderRecord> colliders;  ///< by order; records stay where they are
    /// What the physics world keeps on one watched scene node.
    struct OnNode {
        std::vector<ColliderRecord*> colliders;  ///< the joined colliders on it
        RigidBodyImpl* body = nullptr;           ///< the joined body on it
    };
    /// Scene node id → what is on it (nodes with nothing on it are dropped).
    NodeTable<OnNode> onNodes;
    std::vector<std::uint64_t> movedNodes;       ///< scratch for Sync
    std::vector<ColliderRecord*> movedColliders;  ///< scratch for Sync
    /// Colliders a query's sync left behind, in joining order: their objects may have moved
    /// since their last sync, and no further move of theirs need show in the scene's list.
    std::vector<ColliderRecord*> waiting;
    std::vector<RigidBodyImpl*> movedBodies;      ///< scratch for Sync
    std::vector<RigidBodyImpl*> bodies;  ///< in joining order
    /// Both sides of an exit and their objects, held alive.
    struct HeldExit {
        std::shared_ptr<Collider> a, b;
        std::shared_ptr<SceneObject> objectA, objectB;
        HeldExit(std::shared_ptr<Collider> x, std::shared_ptr<Collider> y)
            : a(std::move(x)), b(std::move(y)), objectA(a->Object().shared_from_this()),
              objectB(b->Object().shared_from_this()) {}
    };
    /// Exits of colliders that left since the last step: a collider that left, and its object,
    /// may be released at the end of its frame, before the step that reports it.
    std::vector<HeldExit> departures;
    std::uint64_t nextOrder = 1;
    /// Counts the bodies joining and leaving: which body moves a collider may have changed.
    std::uint64_t bodiesVersion = 1;
    /// A collider joined or left, changed its shape or trigger flag, or a body joined or left:
    /// the bodies' compound shapes must be checked against their colliders again.
    bool partsStale = true;
    /// Something the scene's transform changes do not count happened since the last sync: a
    /// collider or body joined, left or changed.
    bool changed = true;
    std::uint64_t syncedMoves = 0;  ///< the scene's transform changes, as of the last sync
    // The scene's transform changes and bodiesVersion as the report of the step began.
    std::uint64_t reportMoves = 0;
    std::uint64_t reportBodies = 0;
    std::uint64_t nextPlacement = 1;
    struct Candidate {
        ContactTracker::Key key;
        ColliderRecord* a;
        ColliderRecord* b;
    };
    /// The positions in `found` in key order. The index hands out its pairs in an order that
    /// seldom changes from one step to the next: while the same keys come in the same order,
    /// the last sort's order is taken again.
    const std::vector<std::uint32_t>& InKeyOrder(const std::vector<Candidate>& found);
    // Scratch of Report, kept so that a step allocates nothing for them.
    std::vector<Candidate> foundScratch;
    /// The orders of the pairs the last sort was given, in the order given, and where each went.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sortedFrom;
    std::vector<std::uint32_t> sortOrder;
    std::vector<ContactEvent> touchesScratch;
    std::vector<ContactEvent> eventsScratch;
    std::vector<HeldExit> heldScratch;  ///< the exits of a step, held through its dispatch
    /// Contact answers of the candidate pairs of the latest step, by key; a step builds the next
    /// list into `answersScratch` while it walks this one.
    std::vector<ContactAnswer> answers;
    std::vector<ContactAnswer> answersScratch;
};

PhysicsSystem::World::~World() {
    for (RigidBodyImpl* body : bodies) body->Detach();
    for (auto& [order, rec] : colliders) rec.link->joined = false;
    bodies.clear();
    departures.clear();
}

RigidBodyImpl* PhysicsSystem::World::BodyMoving(const SceneObject& object) const {
    return BodyMoving(static_cast<const SceneNode&>(object), nullptr);
}

RigidBodyImpl* PhysicsSystem::World::BodyMoving(const SceneNode& node, ColliderRecord* noted) const {
    RigidBodyImpl* body = nullptr;
    int count = 0;
    bool kept = true;
    for (const SceneNode* n = &node; n; n = n->ParentNode()) {
        if (noted && n != &node) {
            if (count < ColliderRecord::kKeptAncestors) noted->ancestors[count++] = n;
            else kept = false;
        }
        if (const OnNode* on = onNodes.Find(n->Id()); on && on->body) {
            body = on->body;
            break;
        }
    }
    if (noted) noted->ancestorCount = kept ? count : -1;
    return body;
}

bool PhysicsSystem::World::SameAncestors(const ColliderRecord& rec) const {
    if (rec.ancestorCount < 0) return false;
    const SceneNode* p = rec.node->ParentNode();
    for (int i = 0; i < rec.ancestorCount; ++i, p = p->ParentNode())
        if (p != rec.ancestors[i]) return false;
    // Past a body's object the chain does not matter; without a body it must still end there.
    return rec.body || !p;
}

void PhysicsSystem::World::SyncCollider(ColliderRecord& rec) {
    const SceneNode& node = *rec.node;
    const std::uint64_t transform = node.TransformVersion();
    const std::uint64_t revision = rec.link->Revision();
    // The map stands still: most colliders are where the last sync put them.
    if (transform == rec.syncedTransform && revision == rec.syncedRevision && bodiesVersion == rec.syncedBodies)
        return;
    // A change of the trigger flag is a change of revision.
    if (revision != rec.syncedRevision) {
        partsStale = true;
        rec.trigger = rec.link->Self().IsTrigger();
    }
    const bool bodyKnown = rec.syncedBodies == bodiesVersion && SameAncestors(rec);
    rec.syncedTransform = transform;
    rec.syncedRevision = revision;
    rec.syncedBodies = bodiesVersion;

    if (rec.localRevision != revision) {
        rec.local = rec.link->LocalShape();
        rec.localRevision = revision;
    }
    rec.world = geometry::Placed(rec.local, node.SceneNode::Position(), node.SceneNode::Rotation());
    rec.placement = nextPlacement++;
    if (WorkRecorder* r = sim.Recorder()) r->PlaceCollider(rec.order, rec.world, node.Layer(), rec.trigger);
    if (!bodyKnown) {
        rec.body = BodyMoving(node, &rec);
        rec.bodyHere = rec.body && &rec.body->Object() == &node;
    }
    index.Place(rec.entry, geometry::BoundsOf(rec.world), rec.body != nullptr, &rec);
    const bool solid = !rec.trigger;
    if (!solid || rec.bodyHere) {
        rec.obstacle.reset();  // a trigger, or a part of its own object's body
        return;
    }
    if (!rec.obstacle || rec.obstacleRevision != revision) {
        rec.obstacle = std::make_unique<SimStatic>(sim, rec.world);
        rec.obstacleRevision = revision;
    }
    SimBody* carrier = rec.body ? rec.body->Sim() : nullptr;
    rec.obstacle->Exempt(carrier ? carrier->Serial() : 0, carrier ? &carrier->Body() : nullptr);
    rec.obstacle->Place(rec.world);
}

void PhysicsSystem::World::Sync(std::optional<LayerMask> query) {
    // Every node the last sync read was fresh after it, so any move since, of a collider's
    // object or of an ancestor, shows in the count; a scene standing still needs no work.
    const std::uint64_t moves = engine.Scenes().TransformChanges();
    if (!changed && moves == syncedMoves && waiting.empty()) return;
    // The scene lists the collider objects that moved; only a join, a leave or a change (or a
    // list too long to keep) makes every collider worth a look.
    const bool listed = engine.Scenes().TakeMoved(movedNodes);
    const bool everything = changed || !listed;
    changed = false;
    syncedMoves = moves;
    // Bodies follow their objects only where one may have moved: following again a pose
    // already followed changes nothing, and each body follows its own object alone.
    bool followAll = everything;
    movedBodies.clear();
    if (everything) {
        waiting.clear();
        for (auto& [order, rec] : colliders) SyncCollider(rec);
    } else {
        // In joining order, as a look at every collider would take them: obstacles join the
        // simulation in that order.
        movedColliders.clear();
        std::swap(movedColliders, waiting);
        for (std::uint64_t id : movedNodes) {
            const OnNode* on = onNodes.Find(id);
            if (!on) continue;
            movedColliders.insert(movedColliders.end(), on->colliders.begin(), on->colliders.end());
            if (on->body) movedBodies.push_back(on->body);
        }
        if (movedColliders.size() > 1) {
            std::sort(movedColliders.begin(), movedColliders.end(),
                      [](const ColliderRecord* x, const ColliderRecord* y) { return x->order < y->order; });
            movedColliders.erase(std::unique(movedColliders.begin(), movedColliders.end()), movedColliders.end());
        }
        for (ColliderRecord* rec : movedColliders) {
            // The layer is read as the query's own test will read it. What waits keeps no
            // obstacle in Bullet, and a body that joins or leaves, or a change of its shape or
            // trigger flag, makes the next sync look at everything.
            if (query && rec->syncedTransform != 0 && (rec->trigger || rec->bodyHere) &&
                !InMask(rec->node->SceneNode::Layer(), *query)) {
                waiting.push_back(rec);
                continue;
            }
            SyncCollider(*rec);
        }
    }
    if (partsStale) {
        partsStale = false;
        followAll = true;  // new shapes may move a body's centre
        std::unordered_map<const RigidBodyImpl*, std::vector<const ColliderRecord*>> parts;
        for (const auto& [order, rec] : colliders)
            if (rec.body && &rec.body->Object() == rec.node && !rec.trigger) parts[rec.body].push_back(&rec);
        for (RigidBodyImpl* body : bodies) {
            SimBody& simBody = *body->Sim();
            SimBody::PartsKey key;
            std::vector<geometry::Shape> shapes;
            if (auto it = parts.find(body); it != parts.end()) {
                for (const ColliderRecord* rec : it->second) {
                    key.emplace_back(rec->link->order, rec->link->Revision());
                    shapes.push_back(rec->link->LocalShape());
                }
            }
            if (key != simBody.Parts()) simBody.SetParts(std::move(key), shapes);
        }
    }
    for (RigidBodyImpl* body : followAll ? bodies : movedBodies) {
        const SceneObject& object = body->Object();
        body->Sim()->FollowObject(object.Position(), object.Rotation());
    }
}

void PhysicsSystem::World::Report() {
    reportMoves = engine.Scenes().TransformChanges();
    reportBodies = bodiesVersion;
    std::vector<Candidate>& found = foundScratch;
    found.clear();
    for (auto [ua, ub] : index.Pairs()) {
        auto* a = static_cast<ColliderRecord*>(ua);
        auto* b = static_cast<ColliderRecord*>(ub);
        if (a->order > b->order) std::swap(a, b);
        if (!a->body && !b->body) continue;  // nothing moves either: they never report
        if (a->body == b->body) continue;    // parts of one body do not touch each other
        // A destroyed object is absent from the moment it is destroyed, not from the end of
        // its frame: its pairs part now.
        if (a->node->IsDestroyed() || b->node->IsDestroyed()) continue;
        found.push_back({{a->order, b->order, a->trigger || b->trigger}, a, b});
    }
    const std::vector<std::uint32_t>& inKeyOrder = InKeyOrder(found);

    std::vector<ContactEvent>& touches = touchesScratch;
    touches.clear();
    // Both lists are in key order: the last step's answers are matched by walking them along.
    std::vector<ContactAnswer>& next = answersScratch;
    next.clear();
    auto previous = answers.begin();
    contacts.BeginStep();
    for (const std::uint32_t k : inKeyOrder) {
        const Candidate& c = found[k];
        const bool was = contacts.Touched(c.key);
        const float gap = c.key.trigger ? (was ? kTriggerKeepGap : kTriggerEnterGap)
                                        : (was ? kCollisionKeepGap : kCollisionEnterGap);
        const bool wantPoint = !c.key.trigger && !was;  // only an entering collision tells where
        while (previous != answers.end() && previous->key < c.key) ++previous;
        const bool known = previous != answers.end() && previous->key == c.key &&
                           previous->placementA == c.a->placement && previous->placementB == c.b->placement &&
                           previous->gap == gap && !(wantPoint && previous->touching && !previous->pointKnown);
        ContactAnswer& answer = known ? next.emplace_back(*previous)
                                      : next.emplace_back(ContactAnswer{c.key, c.a->placement, c.b->placement, gap,
                                                                        false, false, {}});
        if (!known) {
            if (!SurelyApart(c.a->world, c.a->entry.bounds, c.b->world, c.b->entry.bounds, gap)) {
                if (WorkRecorder* r = sim.Recorder()) r->ContactTest(c.key.a, c.key.b, gap);
                if (wantPoint) {
                    const std::optional<Vec3> found = geometry::Contact(c.a->world, c.b->world, gap);
                    answer.touching = found.has_value();
                    answer.pointKnown = true;
                    answer.point = found.value_or(Vec3{});
                } else {
                    answer.touching = geometry::Touch(c.a->world, c.b->world, gap);
                }
            }
        }
        if (!answer.touching) continue;
        const bool entered = contacts.Touch(c.key, c.a->link->Self(), c.b->link->Self());
        if (!c.key.trigger && !entered) continue;
        ContactEvent& e = touches.emplace_back();
        e.a = &c.a->link->Self();
        e.b = &c.b->link->Self();
        e.bodyA = c.a->body;
        e.bodyB = c.b->body;
        e.bodiesKnown = true;
        if (c.key.trigger) {
            e.kind = entered ? HookKind::TriggerEnter : HookKind::TriggerStay;
        } else {
            e.kind = HookKind::CollisionEnter;
            e.point = answer.point;
            e.velocityA = c.a->body ? c.a->body->Sim()->ImpactVelocity() : Vec3{};
            e.velocityB = c.b->body ? c.b->body->Sim()->ImpactVelocity() : Vec3{};
        }
    }

    // Pairs that are no longer candidates forget their answers.
    std::swap(answers, next);

    // Leaving comes before arriving: first those that left the world, then pairs that parted.
    std::vector<ContactEvent>& events = eventsScratch;
    std::vector<HeldExit>& held = heldScratch;
    events.clear();
    held.clear();
    std::swap(held, departures);
    for (const auto& gone : contacts.EndStep()) {
        if (!gone.key.trigger) continue;
        auto a = AsCollider(gone.a), b = AsCollider(gone.b);
        if (a && b) held.emplace_back(std::move(a), std::move(b));
    }
    for (const HeldExit& exit : held) {
        ContactEvent& e = events.emplace_back();
        e.kind = HookKind::TriggerExit;
        e.a = exit.a.get();
        e.b = exit.b.get();
    }
    events.insert(events.end(), touches.begin(), touches.end());
    touches.clear();
    Dispatch(events);
    events.clear();
    held.clear();
}

const std::vector<std::uint32_t>& PhysicsSystem::World::InKeyOrder(const std::vector<Candidate>& found) {
    bool same = found.size() == sortedFrom.size();
    for (std::size_t i = 0; same && i < found.size(); ++i)
        same = found[i].key.a == sortedFrom[i].first && found[i].key.b == sortedFrom[i].second;
    if (!same) {
        sortedFrom.clear();
        sortOrder.clear();
        for (std::size_t i = 0; i < found.size(); ++i) {
            sortedFrom.emplace_back(found[i].key.a, found[i].key.b);
            sortOrder.push_back(static_cast<std::uint32_t>(i));
        }
        // No two pairs share both orders, so the trigger flag never decides.
        std::sort(sortOrder.begin(), sortOrder.end(), [&](std::uint32_t x, std::uint32_t y) {
            return sortedFrom[x] < sortedFrom[y];
        });
    }
    // In increasing key order, and no two alike in both orders.
    assert(std::adjacent_find(sortOrder.begin(), sortOrder.end(), [&](std::uint32_t x, std::uint32_t y) {
               const ContactTracker::Key &kx = found[x].key, &ky = found[y].key;
               return !(kx < ky) || (kx.a == ky.a && kx.b == ky.b);
           }) == sortOrder.end());
    return sortOrder;
}

void PhysicsSystem::World::Dispatch(const std::vector<ContactEvent>& events) {
    for (const ContactEvent& e : events) {
        Deliver(e, true);
        Deliver(e, false);
    }
}

void PhysicsSystem::World::Deliver(const ContactEvent& event, bool selfIsA) {
    const HookKind kind = event.kind;
    Collider& self = selfIsA ? *event.a : *event.b;
    Collider& other = selfIsA ? *event.b : *event.a;
    auto& object = static_cast<SceneNode&>(self.Object());
    if (object.IsDestroyed()) return;
    // The object of the body carrying the collider hears it too; who that is is settled before
    // any hook runs. The step's sync found it, unless earlier hooks moved or re-parented
    // something or changed the bodies since.
    RigidBodyImpl* body = event.bodiesKnown && BodiesSettled() ? (selfIsA ? event.bodyA : event.bodyB)
                                                               : BodyMoving(object);
    assert(body == BodyMoving(object));
    SceneNode* carrier = nullptr;
    if (body && &body->Object() != &object && !body->Object().IsDestroyed())
        carrier = static_cast<SceneNode*>(&body->Object());

    // Only a collision hook is handed one (a trigger stays touched step after step).
    std::optional<platform::Collision> hit;
    if (kind == HookKind::CollisionEnter) {
        platform::Collision& collision = hit.emplace();
        collision.collider = Handle<Collider>(&other);
        collision.object = Handle<SceneObject>(&other.Object());
        collision.point = event.point;
        collision.relativeVelocity =
            selfIsA ? event.velocityB - event.velocityA : event.velocityA - event.velocityB;
    }
    static constexpr const char* kHookNames[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit",
                                                 "OnCollisionEnter"};
    const char* hookName = kHookNames[static_cast<int>(kind)];
    auto& lifecycle = engine.Lifecycle();
    auto callHooks = [&](SceneNode& node, auto hook) {
        constexpr HookKind known = decltype(hook)::value;
        // Hooks may add components, which wait for their start anyway; nodes and components are
        // released only when the scene flushes what was destroyed, after the frame's passes. So
        // the components present now are visited by index, without copying the list.
        auto& components = node.Components();
        const std::size_t count = components.size();
        for (std::size_t i = 0; i < count; ++i) {
            platform::Component& c = *components[i];
            if (!HasHook<known>(c)) continue;  // the base's hook does nothing
            if (!ComponentLifecycle::IsRunning(c) || !platform::ComponentHooks::Started(c)) continue;
            lifecycle.Guard(c, hookName, [&] {
                if constexpr (known == HookKind::TriggerEnter) platform::ComponentHooks::TriggerEnter(c, other);
                if constexpr (known == HookKind::TriggerStay) platform::ComponentHooks::TriggerStay(c, other);
                if constexpr (known == HookKind::TriggerExit) platform::ComponentHooks::TriggerExit(c, other);
                if constexpr (known == HookKind::CollisionEnter) platform::ComponentHooks::CollisionEnter(c, *hit);
            });
        }
    };
    auto callBoth = [&](auto hook) {
        callHooks(object, hook);
        if (carrier) callHooks(*carrier, hook);
    };
    switch (kind) {
        case HookKind::TriggerEnter: callBoth(std::integral_constant<HookKind, HookKind::TriggerEnter>{}); break;
        case HookKind::TriggerStay: callBoth(std::integral_constant<HookKind, HookKind::TriggerStay>{}); break;
        case HookKind::TriggerExit: callBoth(std::integral_constant<HookKind, HookKind::TriggerExit>{}); break;
        case HookKind::CollisionEnter: callBoth(std::integral_constant<HookKind, HookKind::CollisionEnter>{}); break;
    }
}

void PhysicsSystem::World::Leave(ColliderLink& link, bool reportExits) {
    if (auto it = colliders.find(link.order); it != colliders.end()) {
        if (WorkRecorder* r = sim.Recorder()) r->RemoveCollider(link.order);
        if (OnNode* on = onNodes.Find(it->second.nodeId)) {
            std::erase(on->colliders, &it->second);
            if (on->colliders.empty() && !on->body) onNodes.Erase(it->second.nodeId);
        }
        index.Remove(it->second.entry);
        std::erase(waiting, &it->second);
        colliders.erase(it);
        partsStale = true;
        changed = true;
    }
    link.joined = false;
    for (const auto& pair : contacts.Forget(link.order)) {
        if (!reportExits || !pair.key.trigger) continue;
        auto a = AsCollider(pair.a), b = AsCollider(pair.b);
        if (a && b) departures.emplace_back(std::move(a), std::move(b));
    }
}

bool PhysicsSystem::World::Passes(const ColliderRecord& rec, LayerMask mask, TriggerQuery triggers) const {
    if (triggers == TriggerQuery::Ignore && rec.trigger) return false;
    // The layer is read as it is now: a change of layer tells the physics world nothing.
    // SceneNode has no subclass: its own accessors are called, not looked up.
    return InMask(rec.node->SceneNode::Layer(), mask) && !rec.node->SceneNode::IsDestroyed();
}

std::optional<RaycastHit> PhysicsSystem::World::Cast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                     LayerMask mask, TriggerQuery triggers) {
    const float length = direction.Length();
    if (!Finite(origin) || !Finite(direction) || !(length > 1e-6f) || !std::isfinite(radius) || radius < 0 ||
        std::isnan(maxDistance) || maxDistance < 0)
        return std::nullopt;
    const Vec3 dir = direction / length;
    const float reach = std::min(maxDistance, kFarthestQuery);
    Sync(mask);
    if (WorkRecorder* r = sim.Recorder()) r->Cast(origin, radius, dir, reach, static_cast<std::uint32_t>(mask), triggers == TriggerQuery::Include);
    // The index may offer moving colliders a little off the path; what the sweep can touch lies
    // within its box (padded against rounding).
    const Vec3 end = origin + dir * reach;
    const float pad = radius + 1e-3f;
    const Bounds swept{Min(origin, end) - Vec3{pad, pad, pad}, Max(origin, end) + Vec3{pad, pad, pad}};
    // The nearest hit, the earliest joined among equals; its handle is made once, at the end.
    std::optional<geometry::CastHit> best;
    const ColliderRecord* bestRec = nullptr;
    for (void* user : index.AlongRay(origin, dir, reach, radius)) {
        const auto& rec = *static_cast<const ColliderRecord*>(user);
        if (!Overlap(rec.entry.bounds, swept) || !Passes(rec, mask, triggers)) continue;
        const auto hit = geometry::SphereCast(rec.world, origin, dir, reach, radius);
        if (!hit) continue;
        if (best && (hit->distance > best->distance || (hit->distance == best->distance && rec.order > bestRec->order)))
            continue;
        best = hit;
        bestRec = &rec;
    }
    if (!best) return std::nullopt;
    return RaycastHit{Handle<Collider>(&bestRec->link->Self()), best->point, best->normal, best->distance};
}

PhysicsSystem::PhysicsSystem(Engine& engine, std::map<int, std::string> layers)
    : engine_(engine), layers_(std::move(layers)), world_(std::make_unique<World>(engine)) {
    engine.RegisterComponentType(std::type_index(typeid(platform::BoxCollider)),
                                 [] { return std::make_shared<BoxColliderImpl>(); });
    engine.RegisterComponentType(std::type_index(typeid(platform::SphereCollider)),
                                 [] { return std::make_shared<SphereColliderImpl>(); });
    engine.RegisterComponentType(std::type_index(typeid(platform::CapsuleCollider)),
                                 [] { return std::make_shared<CapsuleColliderImpl>(); });
    engine.RegisterComponentType(std::type_index(typeid(platform::RigidBody)),
                                 [] { return std::make_shared<RigidBodyImpl>(); });
}

PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::Step(float seconds) {
    World& w = *world_;
    w.Sync();
    for (RigidBodyImpl* body : w.bodies) {
        body->Sim()->ApplyForces(body->TakePendingForces(), seconds);
        body->Sim()->RememberVelocity();
    }
    w.sim.Step(seconds);
    for (RigidBodyImpl* body : w.bodies) {
        SimBody& simBody = *body->Sim();
        if (simBody.IsKinematic()) continue;
        const auto [position, rotation] = simBody.ObjectPose();
        SceneObject& object = body->Object();
        object.SetPosition(position);
        object.SetRotation(rotation);
        simBody.MarkWritten(object.Position(), object.Rotation());
    }
    w.Sync();
    w.Report();
}

std::optional<RaycastHit> PhysicsSystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask,
                                                 TriggerQuery triggers) {
    return world_->Cast(origin, 0, direction, maxDistance, mask, triggers);
}

std::vector<Handle<Collider>> PhysicsSystem::OverlapSphere(Vec3 center, float radius, LayerMask mask,
                                                           TriggerQuery triggers) {
    if (!Finite(center) || !std::isfinite(radius) || radius < 0) return {};
    World& w = *world_;
    w.Sync();
    if (WorkRecorder* r = w.sim.Recorder()) r->Overlap(center, radius, static_cast<std::uint32_t>(mask), triggers == TriggerQuery::Include);
    const Vec3 reach{radius, radius, radius};
    std::vector<const ColliderRecord*> found;
    for (void* user : w.index.InBox({center - reach, center + reach})) {
        const auto* rec = static_cast<const ColliderRecord*>(user);
        if (w.Passes(*rec, mask, triggers) && geometry::Distance(rec->world, center) <= radius) found.push_back(rec);
    }
    std::sort(found.begin(), found.end(),
              [](const ColliderRecord* x, const ColliderRecord* y) { return x->link->order < y->link->order; });
    std::vector<Handle<Collider>> out;
    out.reserve(found.size());
    for (const auto* rec : found) out.emplace_back(&rec->link->Self());
    return out;
}

std::optional<RaycastHit> PhysicsSystem::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                    LayerMask mask, TriggerQuery triggers) {
    return world_->Cast(origin, radius, direction, maxDistance, mask, triggers);
}

int PhysicsSystem::LayerIndex(std::string_view name) const {
    for (const auto& [index, layer] : layers_)
        if (layer == name) return index;
    return -1;
}

std::string PhysicsSystem::LayerName(int index) const {
    auto it = layers_.find(index);
    return it == layers_.end() ? std::string() : it->second;
}

Vec3 PhysicsSystem::Gravity() const { return world_->sim.Gravity(); }

void PhysicsSystem::SetGravity(Vec3 gravity) {
    if (!Finite(gravity)) {
        engine_.Log().Error("gravity must be finite; kept the old one");
        return;
    }
    world_->sim.SetGravity(gravity);
    for (RigidBodyImpl* body : world_->bodies) body->Sim()->Configure(body->Settings());
    world_->changed = true;
}

void PhysicsSystem::AddCollider(ColliderLink& collider) {
    World& w = *world_;
    if (collider.joined) return;
    if (collider.order == 0) collider.order = w.nextOrder++;
    collider.joined = true;
    auto& node = static_cast<SceneNode&>(collider.Self().Object());
    node.Watch();
    ColliderRecord& rec = w.colliders[collider.order];
    rec.link = &collider;
    rec.order = collider.order;
    rec.node = &node;
    rec.nodeId = node.Id();
    w.onNodes[rec.nodeId].colliders.push_back(&rec);
    w.changed = true;
}

void PhysicsSystem::RemoveCollider(ColliderLink& collider) {
    if (collider.joined) world_->Leave(collider, true);
}

void PhysicsSystem::ForgetCollider(ColliderLink& collider) {
    if (collider.joined) world_->Leave(collider, false);
}

void PhysicsSystem::ColliderChanged() { world_->changed = true; }

void PhysicsSystem::AddBody(RigidBodyImpl& body) {
    World& w = *world_;
    if (body.Sim()) return;
    SceneObject& object = body.Object();
    auto& node = static_cast<SceneNode&>(object);
    if (const World::OnNode* on = w.onNodes.Find(node.Id()); on && on->body) {
        engine_.Log().Error(object.Name() + " already has a rigid body; only the first one moves it");
        return;
    }
    body.Attach(std::make_unique<SimBody>(w.sim, body.Settings(), object.Position(), object.Rotation(),
                                          body.KeptVelocity(), body.KeptAngularVelocity()));
    ++w.nextOrder;  // bodies and colliders share the count, so colliders' orders stay as they were
    w.bodies.push_back(&body);
    // Its object's moves must reach the body even when no collider is on it.
    node.Watch();
    w.onNodes[node.Id()].body = &body;
    ++w.bodiesVersion;
    w.partsStale = true;
    w.changed = true;
}

void PhysicsSystem::RemoveBody(RigidBodyImpl& body) {
    World& w = *world_;
    if (!body.Sim()) return;
    body.Detach();
    std::erase(w.bodies, &body);
    const std::uint64_t id = static_cast<SceneNode&>(body.Object()).Id();
    if (World::OnNode* on = w.onNodes.Find(id)) {
        on->body = nullptr;
        if (on->colliders.empty()) w.onNodes.Erase(id);
    }
    ++w.bodiesVersion;
    w.partsStale = true;
    w.changed = true;
}

void PhysicsSystem::BodyChanged() { world_->changed = true; }

RigidBodyImpl* PhysicsSystem::BodyMoving(const SceneObject& object) const { return world_->BodyMoving(object); }

void PhysicsSystem::SetRecorder(WorkRecorder* recorder) { world_->sim.SetRecorder(recorder); }

void PhysicsSystem::ObstaclesNear(const Bounds& box, std::vector<const btCollisionObject*>& found) {
    found.clear();
    for (void* user : world_->index.InBox(box))
        if (const auto& rec = *static_cast<const ColliderRecord*>(user); rec.obstacle)
            found.push_back(&rec.obstacle->Object());
}

Simulation& PhysicsSystem::SyncedSimulation() {
    world_->Sync();
    return world_->sim;
}

}  // namespace engine
