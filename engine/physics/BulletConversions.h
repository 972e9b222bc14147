#pragma once
// Between the platform's value types and Bullet's. Only the physics sources include this.

#include <btBulletDynamicsCommon.h>

#include "platform/Math.h"

namespace engine::bullet {

inline btVector3 ToBullet(platform::Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBullet(platform::Quat q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform ToBullet(platform::Vec3 position, platform::Quat rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}
inline platform::Vec3 FromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline platform::Quat FromBullet(const btQuaternion& q) { return platform::Quat{q.x(), q.y(), q.z(), q.w()}.Normalized(); }

}  // namespace engine::bullet
