#pragma once
// A navigation agent: walks its object along the navigation mesh (NavigationMesh.h) to a
// destination, at its speed, round walls and through open doors, halting its stopping distance
// short of the end.
//
// Which copies act: only the peer that drives the object moves it, the copy whose NetworkView
// IsMine (the owner's, or the master client's for a room-owned object such as a bot); an object
// without a view, or a peer without a network, drives its own. On the other copies the agent
// leaves the object where the transform synchroniser puts it, and takes up from there when its
// peer starts driving.
//
// Paths are planned during the frame, after the routines (see the engine's frame order): a new
// destination is PathPending until then, and the remaining distance is the old path's meanwhile.
// Moving the destination by a unit or less adjusts the current path's end at once, so a chase
// that sets its quarry's position every frame is not pending every frame.
//
// Bad input writes one error line and changes nothing: a destination or warp point with no mesh
// within reach, a call on a disabled agent. An agent that finds itself off the mesh (put there
// by something else) writes one error line and waits, without moving, until it is back on it.
// A destination that cannot be reached (behind a closed door, inside a walled-off island) is not
// an error: the path ends near it on the reachable side, and the status says Partial.
// Implemented by the engine: AddComponent<NavigationAgent>().

#include "platform/Component.h"
#include "platform/Math.h"

namespace platform {

enum class NavPathStatus {
    None,      ///< no destination
    Complete,  ///< the path ends at the destination
    Partial,   ///< the destination cannot be reached; the path ends near it on the reachable side
    Invalid,   ///< no path could be made (see the log)
};

class NavigationAgent : public Component {
public:
    // Tunables, read at every step. Values that are not a positive number count as 0, except
    // acceleration, where they mean "at once".
    float speed = 3.5f;            ///< top speed along the path, units per second
    float acceleration = 8.0f;     ///< units per second squared, speeding up and, with autoBraking, slowing
    float angularSpeed = 120.0f;   ///< degrees per second the object turns to face its motion (updateRotation)
    float stoppingDistance = 0.0f; ///< units: the agent halts once its remaining distance is no more than this
    /// Units: how far the body keeps from walls. The mesh is built for one radius
    /// (NavigationMesh::AgentRadius); an agent wider than that writes one error line when it
    /// takes its place on the mesh, as its body would brush the walls the mesh runs along.
    float radius = 0.5f;
    /// Slows down so as to halt where the path ends; off, it walks at full speed to the end.
    bool autoBraking = true;
    /// The agent moves its object; off, it moves only its own position (NextPosition).
    bool updatePosition = true;
    /// The agent turns its object about the up axis to face where it walks.
    bool updateRotation = true;

    /// Walks to the mesh point nearest `target`, within 2 units of it. False, with one error
    /// line, when there is no such point or the agent is disabled; the current path is kept.
    virtual bool SetDestination(Vec3 target) = 0;
    /// The mesh point it is walking to; its own position when it has no destination.
    virtual Vec3 Destination() const = 0;
    /// Forgets the destination and stands.
    virtual void ResetPath() = 0;
    /// Stopped, it keeps its path but does not walk it.
    virtual bool IsStopped() const = 0;
    virtual void SetStopped(bool stopped) = 0;

    /// A new destination waits to be planned (until this frame's navigation step).
    virtual bool PathPending() const = 0;
    virtual bool HasPath() const = 0;
    virtual NavPathStatus PathStatus() const = 0;
    /// Units left along the path to its end; 0 without a path.
    virtual float RemainingDistance() const = 0;
    /// The velocity it wants: along the path at its speed, less while braking; zero once it has
    /// arrived (within its stopping distance), while stopped, or without a path. Units per second.
    virtual Vec3 DesiredVelocity() const = 0;
    /// The velocity it moved at in its last step, units per second.
    virtual Vec3 Velocity() const = 0;
    /// Where the agent stands on the mesh; the object's position while updatePosition.
    virtual Vec3 NextPosition() const = 0;
    /// The agent stands on the mesh.
    virtual bool IsOnMesh() const = 0;

    /// Puts the agent (and its object) at once on the mesh point nearest `position`, within 2
    /// units of it, forgetting its path. False, with one error line, when there is none; nothing
    /// moves then.
    virtual bool Warp(Vec3 position) = 0;
};

}  // namespace platform
