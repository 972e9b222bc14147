#include "platform/Math.h"

#include <algorithm>

namespace platform {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;
}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 a = axis.Normalized();
    float half = degrees * kDegToRad * 0.5f;
    // Euler turns about one or two axes mostly, the others by 0: the sine of +-0 is that zero and
    // its cosine 1, exactly, without the library's calls.
    const bool none = half == 0.0f;
    float s = none ? half : std::sin(half);
    return Quat{a.x * s, a.y * s, a.z * s, none ? 1.0f : std::cos(half)}.Normalized();
}

Quat Quat::Euler(float xDegrees, float yDegrees, float zDegrees) {
    return AngleAxis(yDegrees, Vec3::Up()) * AngleAxis(xDegrees, Vec3::Right()) *
           AngleAxis(zDegrees, Vec3::Forward());
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.SquaredLength() == 0) return Identity();
    Vec3 r = Cross(up, f).Normalized();
    if (r.SquaredLength() == 0) r = Cross(Vec3::Forward(), f).Normalized();
    if (r.SquaredLength() == 0) r = Vec3::Right();
    Vec3 u = Cross(f, r);
    // Rotation matrix with columns r, u, f to quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): y (yaw), then x (pitch), then z (roll).
    float sinPitch = 2 * (w * x - y * z);
    sinPitch = std::clamp(sinPitch, -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw = 0, roll = 0;
    if (std::fabs(sinPitch) > 0.9999f) {
        // Straight up or down, yaw and roll turn about the same axis and the usual terms below
        // are rounding noise: the whole turn goes to yaw, read off where the x axis now points.
        yaw = std::atan2(2 * (w * y - x * z), 1 - 2 * (y * y + z * z));
    } else {
        yaw = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y));
        roll = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z));
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        return deg < 0 ? deg + 360.0f : deg;
    };
    return {wrap(pitch * kRadToDeg), wrap(yaw * kRadToDeg), wrap(roll * kRadToDeg)};
}

Quat Slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (cosine < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    if (cosine > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .Normalized();
    }
    float theta = std::acos(cosine);
    const float sinTheta = std::sin(theta);  // once: the library's call is not merged for us
    float sa = std::sin((1 - t) * theta) / sinTheta;
    float sb = std::sin(t * theta) / sinTheta;
    return Quat{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb}
        .Normalized();
}

float Angle(Quat a, Quat b) {
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRadToDeg;
}

}  // namespace platform
