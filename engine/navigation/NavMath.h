#pragma once
// Between our vectors and Detour's float triples.

#include "platform/Math.h"

namespace engine::nav {

inline void Store(platform::Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline platform::Vec3 Load(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace engine::nav
