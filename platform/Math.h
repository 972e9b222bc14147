#pragma once
// Small value types for positions, directions and rotations. Distances in world units,
// angles in degrees where an angle is taken or given.

#include <cmath>
#include <ostream>

namespace platform {

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SquaredLength() const { return x * x + y * y + z * z; }
    /// Unit vector in the same direction; the zero vector for (nearly) zero input.
    Vec3 Normalized() const {
        float len = Length();
        return len > 1e-5f ? *this / len : Vec3{};
    }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
/// The engine's approximate vector equality: the squared distance is below 1e-10.
constexpr bool ApproximatelyEqual(Vec3 a, Vec3 b) { return (a - b).SquaredLength() < 1e-10f; }
constexpr Vec3 Min(Vec3 a, Vec3 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
constexpr Vec3 Max(Vec3 a, Vec3 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

inline std::ostream& operator<<(std::ostream& os, Vec3 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

/// A rotation as a unit quaternion.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat Identity() { return {}; }
    /// Rotation by `degrees` about `axis` (any length but zero).
    static Quat AngleAxis(float degrees, Vec3 axis);
    /// Rotation by z, then x, then y degrees about the world axes.
    static Quat Euler(float xDegrees, float yDegrees, float zDegrees);
    /// The rotation whose forward (+z) looks along `forward`, keeping `up` as close as it can.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

    // The products and the normalization are called from nearly every transform change, query
    // and contact test; they live here so that every caller inlines them.
    constexpr Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr Vec3 operator*(Vec3 v) const {
        const Vec3 q{x, y, z};
        const Vec3 t = Cross(q, v) * 2.0f;
        return v + t * w + Cross(q, t);
    }
    constexpr Quat Inverse() const { return {-x, -y, -z, w}; }
    /// The unit quaternion in the same direction; the identity for (nearly) zero input.
    Quat Normalized() const {
        const float squared = x * x + y * y + z * z + w * w;
        // Most rotations handed in are unit already. Only these two floats have a square root
        // that rounds to 1, and dividing by 1 changes nothing: such a rotation comes back as it
        // is, bit for bit, without the root and the divisions.
        if (squared == 1.0f || squared == 0x1.000002p+0f) return *this;
        const float len = std::sqrt(squared);
        if (len < 1e-8f) return Identity();
        return {x / len, y / len, z / len, w / len};
    }
    /// Euler angles in degrees, each in [0, 360).
    Vec3 EulerAngles() const;
};

/// Interpolates rotations along the shorter arc; t in [0, 1].
Quat Slerp(Quat a, Quat b, float t);
/// The angle in degrees between two rotations.
float Angle(Quat a, Quat b);

inline std::ostream& operator<<(std::ostream& os, Quat q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

/// An axis-aligned bounding box.
struct Bounds {
    Vec3 min, max;
    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 Size() const { return max - min; }
    bool Contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
};

}  // namespace platform
