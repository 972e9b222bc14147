#pragma once
// The room lobby's scenes: the lobby itself, with the connect component and its two canvases,
// and scene 2, which the lobby moves a room on to, where the master client monitor keeps the
// master client role on the best connection. Rooms of the lobby carry no match settings, so the
// match scene is reached only through the start screen.

#include "engine/Catalog.h"

namespace content {

/// The scene the lobby's start button loads for the whole room.
inline constexpr int kLobbyRoomScene = 2;
inline constexpr int kLobbyScene = 3;

namespace templates {
inline constexpr const char* kRoomListingRow = "RoomListing";
inline constexpr const char* kPlayerListingRow = "PlayerListing";
}  // namespace templates

/// Adds the lobby scene, scene 2 and the lobby's row templates to `catalog`.
void AddLobbyScenes(engine::Catalog& catalog);

}  // namespace content
