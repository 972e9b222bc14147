#pragma once
// The tunables of a capsule's walk and what it carries from one step to the next (see
// CapsuleMover).

namespace engine {

/// Distances in world units, speeds in world units per second, angles in degrees.
struct MoverSettings {
    /// Gap kept between the capsule and what it rests on or slides along, so that sweeps start
    /// clear of it.
    float skin = 0.01f;
    /// Highest ledge stepped up onto, and how far down the capsule follows the floor.
    float stepHeight = 0.3f;
    /// Steepest ground the capsule stands and walks on; steeper ground is a wall.
    float maxSlope = 50;
    float maxFallSpeed = 50;
    /// Sweeps per move: the first contact and the planes slid along after it.
    int slideIterations = 4;
    int depenetrationIterations = 4;

    bool operator==(const MoverSettings&) const = default;
};

/// What a capsule carries from one step to the next.
struct MoverState {
    bool grounded = false;
    /// Up is positive; 0 while grounded.
    float verticalSpeed = 0;
};

}  // namespace engine
