#include "engine/navigation/NavAgentImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include <DetourCommon.h>

#include "engine/Engine.h"
#include "engine/navigation/NavMath.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/replay/WorkRecorder.h"
#include "platform/SceneObject.h"

namespace engine {

using platform::NavPathStatus;
using platform::Vec3;

namespace {

/// How far from a point the mesh may lie for a destination or a warp there, units.
constexpr float kReach = 2.0f;
/// The object moved by more than this since the agent put it there: something else moved it.
constexpr float kMovedByOthers = 1e-4f;
/// Within this of its stopping point an agent has arrived, units.
constexpr float kArrived = 1e-4f;
/// A destination moved no further than this is moved in place, along the end of the path, units.
constexpr float kAdjustReach = 1.0f;
/// A destination moved in place is planned afresh this often, so the path does not keep the
/// detours of a target that wandered about, seconds.
constexpr float kReplanInterval = 0.5f;

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float Positive(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

std::string Text(Vec3 v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

/// Why no mesh point was found for `point`.
std::string WhyNot(Vec3 point, bool hasMesh) {
    if (!Finite(point)) return "that is not a point";
    return hasMesh ? "it is off the navigation mesh (no mesh within 2 units)" : "there is no navigation mesh";
}

}  // namespace

NavAgentImpl::NavAgentImpl() { corridor_.init(kMaxPath); }

NavAgentImpl::~NavAgentImpl() {
    // Normally gone from the world already (OnDisable / OnDestroy); this covers a component
    // dropped without them.
    if (joined_) System().RemoveAgent(*this);
}

NavigationSystem& NavAgentImpl::System() const { return static_cast<Engine&>(GetEngine()).NavigationImpl(); }

std::string NavAgentImpl::Who() const { return "the navigation agent of " + Object().Name(); }

void NavAgentImpl::OnEnable() {
    generation_ = 0;  // takes up its object's position at its first step
    System().AddAgent(*this);
    joined_ = true;
}

void NavAgentImpl::OnDisable() {
    System().RemoveAgent(*this);
    joined_ = false;
    Forget();
    generation_ = 0;
    currentSpeed_ = 0;
    velocity_ = {};
}

void NavAgentImpl::OnDestroy() {
    System().RemoveAgent(*this);
    joined_ = false;
}

bool NavAgentImpl::Driving() const {
    if (!view_) view_ = Object().GetComponent<platform::NetworkView>();
    const platform::NetworkView* view = view_.Get();
    return !view || view->IsMine();
}

bool NavAgentImpl::IsOnMesh() const { return generation_ != 0 && generation_ == System().Generation(); }

bool NavAgentImpl::HasPath() const {
    return hasDestination_ && (status_ == NavPathStatus::Complete || status_ == NavPathStatus::Partial);
}

Vec3 NavAgentImpl::Destination() const { return hasDestination_ ? destination_ : position_; }

void NavAgentImpl::Forget() {
    hasDestination_ = false;
    pending_ = false;
    targetMoved_ = false;
    status_ = NavPathStatus::None;
    cornersStale_ = true;
    if (IsOnMesh()) corridor_.reset(corridor_.getFirstPoly(), corridor_.getPos());
}

void NavAgentImpl::ResetPath() {
    Forget();
    currentSpeed_ = 0;
}

void NavAgentImpl::Place(Vec3 position) {
    position_ = position;
    if (!updatePosition) return;
    Object().SetPosition(position);
    written_ = Object().Position();
    hasWritten_ = true;
}

bool NavAgentImpl::Seat(Vec3 at) {
    NavigationSystem& system = System();
    const auto found = system.HasMesh() ? system.Locate(at, kReach, system.AnyPolygon()) : std::nullopt;
    if (!found) {
        if (!offMeshReported_)
            Log().Error(Who() + " is off the navigation mesh at " + Text(at) +
                        (system.HasMesh() ? " (no mesh within 2 units)" : " (there is no mesh)") +
                        "; it stands until it is put back on it");
        offMeshReported_ = true;
        generation_ = 0;
        currentSpeed_ = 0;
        velocity_ = {};
        return false;
    }
    offMeshReported_ = false;
    if (radiusCheckedFor_ != system.Generation()) {
        radiusCheckedFor_ = system.Generation();
        if (Positive(radius) > system.AgentRadius())
            Log().Error(Who() + " is " + std::to_string(radius) + " units in radius, but the navigation mesh keeps only " +
                        std::to_string(system.AgentRadius()) + " clear of walls; it will brush them");
    }
    float point[3];
    nav::Store(found->point, point);
    if (WorkRecorder* recorder = system.Recorder()) recorder->CorridorReset(this, found->polygon, point);
    corridor_.reset(found->polygon, point);
    generation_ = system.Generation();
    doorVersion_ = system.DoorVersion();
    cornersStale_ = true;
    Place(found->point);
    if (hasDestination_) {
        // The old path started elsewhere, perhaps on another mesh: find the destination again.
        const auto destination = system.Locate(destination_, kReach, system.AnyPolygon());
        if (destination) {
            destinationPolygon_ = destination->polygon;
            pending_ = true;
        } else {
            Log().Error(Who() + " lost its destination " + Text(destination_) +
                        ": it is off the navigation mesh now; it stands until it is given another");
            Forget();
        }
    }
    return true;
}

bool NavAgentImpl::SetDestination(Vec3 target) {
    if (!IsActiveAndEnabled()) {
        Log().Error("cannot send " + Who() + " to " + Text(target) + ": the agent is disabled");
        return false;
    }
    NavigationSystem& system = System();
    std::optional<NavigationSystem::Located> found;
    if (system.AnswerReuse() && asked_.generation == system.Generation() && asked_.doorVersion == system.DoorVersion() &&
        std::memcmp(&asked_.target, &target, sizeof target) == 0 && system.HasMesh())
        found = NavigationSystem::Located{asked_.polygon, asked_.point, 0};
    else if (Finite(target) && system.HasMesh())
        found = system.Locate(target, kReach, system.AnyPolygon());
    if (found) asked_ = {target, system.Generation(), system.DoorVersion(), found->polygon, found->point};
    if (!found) {
        Log().Error("cannot send " + Who() + " to " + Text(target) + ": " + WhyNot(target, system.HasMesh()) +
                    "; it keeps its path");
        return false;
    }
    // The destination moved within reach of the path's end: move the end with it.
    if (hasDestination_ && !pending_ && IsOnMesh() && platform::Distance(found->point, destination_) <= kAdjustReach) {
        dtNavMeshQuery& query = system.Query();
        float end[3];
        nav::Store(found->point, end);
        bool adjusted = false;
        WorkRecorder* recorder = system.Recorder();
        if (status_ == NavPathStatus::Complete) {
            if (recorder) recorder->CorridorMoveTarget(this, end, system.PathFilter());
            adjusted = corridor_.moveTargetPosition(end, &query, &system.PathFilter()) &&
                       platform::Distance(nav::Load(corridor_.getTarget()), found->point) < 1e-3f;
        } else if (status_ == NavPathStatus::Partial && found->polygon == destinationPolygon_) {
            // Still out of reach the same way: the path ends at the reachable point nearest it.
            float reachable[3];
            if (recorder) recorder->NavClosestPoint(corridor_.getLastPoly(), end);
            adjusted = dtStatusSucceed(query.closestPointOnPoly(corridor_.getLastPoly(), end, reachable, nullptr));
            if (recorder && adjusted) recorder->CorridorMoveTarget(this, reachable, system.PathFilter());
            adjusted = adjusted && corridor_.moveTargetPosition(reachable, &query, &system.PathFilter());
        }
        if (adjusted) {
            destination_ = found->point;
            if (status_ == NavPathStatus::Complete) destinationPolygon_ = corridor_.getLastPoly();
            targetMoved_ = true;
            cornersStale_ = true;
            return true;
        }
    }
    destination_ = found->point;
    destinationPolygon_ = found->polygon;
    hasDestination_ = true;
    pending_ = true;
    return true;
}

bool NavAgentImpl::Warp(Vec3 position) {
    NavigationSystem& system = System();
    const auto found = Finite(position) && system.HasMesh() ? system.Locate(position, kReach, system.AnyPolygon()) : std::nullopt;
    if (!found) {
        Log().Error("cannot warp " + Who() + " to " + Text(position) + ": " + WhyNot(position, system.HasMesh()));
        return false;
    }
    Forget();
    float point[3];
    nav::Store(found->point, point);
    if (WorkRecorder* recorder = system.Recorder()) recorder->CorridorReset(this, found->polygon, point);
    corridor_.reset(found->polygon, point);
    generation_ = system.Generation();
    doorVersion_ = system.DoorVersion();
    offMeshReported_ = false;
    currentSpeed_ = 0;
    velocity_ = {};
    Place(found->point);
    return true;
}

void NavAgentImpl::Step(float seconds) {
    if (!Driving()) {
        // Someone else moves the object; take up from wherever it is once this peer drives.
        generation_ = 0;
        currentSpeed_ = 0;
        velocity_ = {};
        return;
    }
    NavigationSystem& system = System();
    const bool placed = IsOnMesh();
    const Vec3 at = updatePosition || !placed ? Object().Position() : position_;
    const bool movedByOthers =
        updatePosition && (!hasWritten_ || (at - written_).SquaredLength() > kMovedByOthers * kMovedByOthers);
    if ((!placed || movedByOthers) && !Seat(at)) return;

    bool replan = false;
    if (doorVersion_ != system.DoorVersion()) {
        doorVersion_ = system.DoorVersion();
        // A door that opened may let a partial path through; one that closed may cut a path.
        if (WorkRecorder* recorder = system.Recorder(); recorder && hasDestination_ && status_ == NavPathStatus::Complete)
            recorder->CorridorValid(this, kMaxPath, system.PathFilter());
        replan = hasDestination_ && (status_ != NavPathStatus::Complete ||
                                     !corridor_.isValid(kMaxPath, &system.Query(), &system.PathFilter()));
    }
    sincePlanned_ += seconds;
    if (hasDestination_ && (pending_ || replan || (targetMoved_ && sincePlanned_ >= kReplanInterval))) Plan();
    Walk(seconds);
}

void NavAgentImpl::Plan() {
    NavigationSystem& system = System();
    pending_ = false;
    targetMoved_ = false;
    sincePlanned_ = 0;
    cornersStale_ = true;
    const dtPolyRef start = corridor_.getFirstPoly();
    float startPos[3], end[3];
    dtVcopy(startPos, corridor_.getPos());
    nav::Store(destination_, end);
    dtPolyRef path[kMaxPath];
    int count = 0;
    WorkRecorder* recorder = system.Recorder();
    if (recorder) recorder->NavFindPath(start, destinationPolygon_, startPos, end, system.PathFilter(), kMaxPath);
    const dtStatus status =
        system.Query().findPath(start, destinationPolygon_, startPos, end, &system.PathFilter(), path, &count, kMaxPath);
    if (dtStatusFailed(status) || count == 0) {
        status_ = NavPathStatus::Invalid;
        if (recorder) recorder->CorridorReset(this, start, startPos);
        corridor_.reset(start, startPos);
        if (!invalidReported_)
            Log().Error(Who() + " found no path from " + Text(position_) + " to " + Text(destination_) +
                        "; it stands until it is given another destination");
        invalidReported_ = true;
        return;
    }
    invalidReported_ = false;
    status_ = NavPathStatus::Complete;
    if (path[count - 1] != destinationPolygon_) {
        float reachable[3];
        if (recorder) recorder->NavClosestPoint(path[count - 1], end);
        system.Query().closestPointOnPoly(path[count - 1], end, reachable, nullptr);
        dtVcopy(end, reachable);
        status_ = NavPathStatus::Partial;
    }
    if (recorder) recorder->CorridorSet(this, end, path, count);
    corridor_.setCorridor(end, path, count);
}

namespace {
bool SameBits(const float* a, const float* b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }
}  // namespace

bool NavAgentImpl::TailMatches() const {
    const dtPolyRef* path = corridor_.getPath();
    const int count = corridor_.getPathCount();
    const int from = count - tailCount_;
    if (from < 0) return false;
    // The kept polygon stands only once in the kept tail, so its first place here must be `from`.
    for (int i = 0; i < from; ++i)
        if (path[i] == firstPoly_) return false;
    return std::memcmp(path + from, tail_, sizeof(dtPolyRef) * static_cast<std::size_t>(tailCount_)) == 0;
}

void NavAgentImpl::StraightPath(NavigationSystem& system) const {
    dtNavMeshQuery& query = system.Query();
    WorkRecorder* recorder = system.Recorder();
    const float* position = corridor_.getPos();
    const float* target = corridor_.getTarget();
    const dtPolyRef* path = corridor_.getPath();
    const int count = corridor_.getPathCount();

    // The funnel from where it stands as far as the first corner past the start: Detour stops
    // there when given room for two points.
    float head[6];
    unsigned char headFlags[2];
    dtPolyRef headPolys[2];
    int headCount = 0;
    bool headFound = false;
    const bool sameEnd = rawGeneration_ == system.Generation() && SameBits(target, rawTarget_);
    if (sameEnd) {
        if (recorder) recorder->CorridorCorners(this, 2, system.PathFilter());
        const dtStatus status =
            query.findStraightPath(position, target, path, count, head, headFlags, headPolys, &headCount, 2);
        headFound = dtStatusSucceed(status) && headCount == 2;
        const bool whole = dtStatusSucceed(status) &&
                           (!dtStatusDetail(status, DT_BUFFER_TOO_SMALL) || (headFound && (headFlags[1] & DT_STRAIGHTPATH_END)));
        if (whole) {
            // The end is in sight (or at hand): that was all of it.
            rawCount_ = headCount;
            std::memcpy(rawPoints_, head, sizeof(float) * 3 * static_cast<std::size_t>(headCount));
            std::memcpy(rawFlags_, headFlags, static_cast<std::size_t>(headCount));
            std::memcpy(rawPolys_, headPolys, sizeof(dtPolyRef) * static_cast<std::size_t>(headCount));
            tailCount_ = 0;
            return;
        }
        if (headFound && tailCount_ > 0 && SameBits(head + 3, firstPoint_) && headFlags[1] == firstFlags_ &&
            headPolys[1] == firstPoly_ && TailMatches()) {
            // Restarted at the same corner on the same polygons, the funnel goes on as it went
            // before: only the start point is new.
            dtVcopy(rawPoints_, head);
            rawFlags_[0] = headFlags[0];
            rawPolys_[0] = headPolys[0];
            return;
        }
    }
    if (recorder) recorder->CorridorCorners(this, kMaxCorners, system.PathFilter());
    rawCount_ = 0;
    query.findStraightPath(position, target, path, count, rawPoints_, rawFlags_, rawPolys_, &rawCount_, kMaxCorners);
    rawGeneration_ = system.Generation();
    dtVcopy(rawTarget_, target);
    tailCount_ = 0;
    // Keep the first corner for the next time, when it is known where in the path the funnel
    // restarted from it (the polygon behind it stands there once only).
    if (!headFound || headPolys[1] == 0) return;
    int at = 0;
    while (at < count && path[at] != headPolys[1]) ++at;
    if (at == count) return;
    for (int i = at + 1; i < count; ++i)
        if (path[i] == headPolys[1]) return;
    dtVcopy(firstPoint_, head + 3);
    firstFlags_ = headFlags[1];
    firstPoly_ = headPolys[1];
    tailCount_ = count - at;
    std::memcpy(tail_, path + at, sizeof(dtPolyRef) * static_cast<std::size_t>(tailCount_));
}

void NavAgentImpl::RefreshCorners() const {
    if (!cornersStale_) return;
    cornersStale_ = false;
    remaining_ = 0;
    heading_ = {};
    cornerCount_ = 0;
    if (!HasPath() || !IsOnMesh()) return;
    NavigationSystem& system = System();
    unsigned char flags[kMaxCorners];
    if (!system.AnswerReuse()) {
        dtPolyRef polys[kMaxCorners];
        if (WorkRecorder* recorder = system.Recorder()) recorder->CorridorCorners(this, kMaxCorners, system.PathFilter());
        cornerCount_ = corridor_.findCorners(corners_, flags, polys, kMaxCorners, &system.Query(), &system.PathFilter());
    } else {
        StraightPath(system);
        // As the corridor does it: drop the points within a hundredth of a unit of the agent, and
        // stop at a link off the mesh.
        constexpr float kAtHand = 0.01f;
        const float* position = corridor_.getPos();
        int first = 0;
        while (first < rawCount_ && !(rawFlags_[first] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
               dtVdist2DSqr(rawPoints_ + 3 * first, position) <= dtSqr(kAtHand))
            ++first;
        for (int i = first; i < rawCount_; ++i) {
            dtVcopy(corners_ + 3 * cornerCount_, rawPoints_ + 3 * i);
            flags[cornerCount_] = rawFlags_[i];
            ++cornerCount_;
            if (rawFlags_[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) break;
        }
    }
    if (cornerCount_ == 0) {
        // Detour drops corners within a hundredth of a unit; the last bit of the way still counts.
        dtVcopy(corners_, corridor_.getTarget());
        flags[0] = DT_STRAIGHTPATH_END;
        cornerCount_ = 1;
    }
    Vec3 previous = nav::Load(corridor_.getPos());
    for (int i = 0; i < cornerCount_; ++i) {
        const Vec3 corner = nav::Load(corners_ + 3 * i);
        remaining_ += platform::Distance(previous, corner);
        previous = corner;
    }
    // More corners than kept: the rest of the way counts as a straight line, which it is not less than.
    if (cornerCount_ == kMaxCorners && !(flags[cornerCount_ - 1] & DT_STRAIGHTPATH_END))
        remaining_ += platform::Distance(previous, nav::Load(corridor_.getTarget()));
    if (cornerCount_ > 0) heading_ = (nav::Load(corners_) - nav::Load(corridor_.getPos())).Normalized();
}

float NavAgentImpl::RemainingDistance() const {
    RefreshCorners();
    return remaining_;
}

namespace {
/// The speed that still halts within `toGo` when braking at `acceleration`.
float TopSpeed(float speed, float acceleration, bool braking, float toGo) {
    const float top = Positive(speed);
    if (!braking || Positive(acceleration) == 0) return top;
    return std::min(top, std::sqrt(2.0f * acceleration * toGo));
}
}  // namespace

Vec3 NavAgentImpl::DesiredVelocity() const {
    if (stopped_ || !HasPath() || !IsOnMesh()) return {};
    RefreshCorners();
    const float toGo = remaining_ - Positive(stoppingDistance);
    if (toGo <= kArrived) return {};
    return heading_ * TopSpeed(speed, acceleration, autoBraking, toGo);
}

void NavAgentImpl::Walk(float seconds) {
    velocity_ = {};
    if (!HasPath() || stopped_ || !(seconds > 0)) {
        currentSpeed_ = 0;
        return;
    }
    RefreshCorners();
    const float toGo = remaining_ - Positive(stoppingDistance);
    const float want = TopSpeed(speed, acceleration, autoBraking, toGo);
    if (toGo <= kArrived || want <= 0) {
        currentSpeed_ = 0;
        return;
    }
    const float accel = Positive(acceleration);
    currentSpeed_ = accel > 0 ? std::min(want, currentSpeed_ + accel * seconds) : want;

    NavigationSystem& system = System();
    const Vec3 from = nav::Load(corridor_.getPos());
    float left = std::min(currentSpeed_ * seconds, toGo);
    // Corner by corner, so a long step turns the corners instead of cutting them.
    for (int i = 0; i < cornerCount_ && left > 0; ++i) {
        const Vec3 here = nav::Load(corridor_.getPos());
        const Vec3 corner = nav::Load(corners_ + 3 * i);
        const float length = platform::Distance(here, corner);
        const bool whole = length <= left;
        float aim[3];
        nav::Store(whole ? corner : here + (corner - here) * (left / length), aim);
        if (WorkRecorder* recorder = system.Recorder()) recorder->CorridorMove(this, aim, system.PathFilter());
        corridor_.movePosition(aim, &system.Query(), &system.PathFilter());
        const float moved = platform::Distance(here, nav::Load(corridor_.getPos()));
        left -= moved;
        if (!whole || moved < 1e-6f) break;
    }
    cornersStale_ = true;
    const Vec3 to = nav::Load(corridor_.getPos());
    velocity_ = (to - from) / seconds;
    Place(to);
    if (updateRotation) Face(velocity_, seconds);
}

void NavAgentImpl::Face(Vec3 motion, float seconds) {
    const Vec3 flat{motion.x, 0, motion.z};
    if (flat.SquaredLength() < 1e-8f) return;
    platform::SceneObject& object = Object();
    const platform::Quat now = object.Rotation();
    const platform::Quat wanted = platform::Quat::LookRotation(flat);
    const float angle = platform::Angle(now, wanted);
    if (angle < 1e-3f) return;
    const float turn = Positive(angularSpeed) * seconds;
    object.SetRotation(platform::Slerp(now, wanted, std::min(1.0f, turn / angle)));
}

}  // namespace engine
