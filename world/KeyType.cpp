/*
 * Removes a taken key or item through the master client: NetworkDestroy calls every copy, and
 * DestroyAsMaster acts either on that call or on a later change of master.
 */
#include "world/KeyType.h"

#include "platform/Engine.h"
#include "platform/NetworkView.h"
#include "platform/PhysicsWorld.h"
#include "platform/RigidBody.h"

namespace world {

platform::RemoteCallTable KeyType::RemoteCalls() {
    return {platform::RemoteCall("RPC_Destroy", this, &KeyType::RPC_Destroy)};
}

void KeyType::NetworkDestroy() { View().CallRemote("RPC_Destroy", platform::RemoteTarget::AllBuffered); }

void KeyType::RPC_Destroy() {
    // Recorded before the attempt, because on any other peer DestroyAsMaster returns without
    // destroying anything.
    destroyRequested_ = true;
    DestroyAsMaster();
}

void KeyType::OnMasterClientSwitched(const platform::NetworkPlayer&) {
    if (destroyRequested_) DestroyAsMaster();
}

void KeyType::DestroyAsMaster() {
    if (!GetEngine().HasNetwork() || !Network().IsMasterClient()) return;
    // Two takers can each send the call, so the second may find the object already destroyed.
    if (Object().IsDestroyed()) return;
    Network().Destroy(Object());
}

void KeyType::OnCollisionEnter(const platform::Collision& collision) {
    auto* other = collision.object.Get();
    if (!other || !other->CompareTag("Untagged")) return;
    if (auto body = Object().GetComponent<platform::RigidBody>()) body->SetKinematic(true);
}

}  // namespace world
