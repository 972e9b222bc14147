#pragma once
// A key or an item lying on the map: its colour, and its destruction for everybody once taken.
// Keys and items are room-owned objects made by the master client; tags "Key" and "Item" tell
// them apart, the colour number (1 Blue, 2 Red, 3 Green) is the same for both.
//
// Which copies act: NetworkDestroy is called by the peer that took it; "RPC_Destroy" reaches
// every peer (buffered, so late joiners get it too) and only the master client destroys the
// object. A copy remembers that it was asked, so a peer that becomes master client after the
// call reached it still destroys the object. Every copy makes its own body kinematic once it
// rests on untagged ground.

#include <cstdint>

#include "platform/NetworkedComponent.h"

namespace world {

class KeyType : public platform::NetworkedComponent {
public:
    /// The colour number, set with the template.
    std::int32_t _type = 0;
    std::int32_t Type() const { return _type; }

    /// Asks every peer, late joiners included, to drop this object; the master client destroys it.
    void NetworkDestroy();
    /// Remote call target, no arguments.
    void RPC_Destroy();
    /// "RPC_Destroy" has reached this copy.
    bool DestroyRequested() const { return destroyRequested_; }

protected:
    platform::RemoteCallTable RemoteCalls() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnMasterClientSwitched(const platform::NetworkPlayer& newMaster) override;

private:
    /// Destroys the object for everybody when this peer is the master client.
    void DestroyAsMaster();
    bool destroyRequested_ = false;
};

}  // namespace world
