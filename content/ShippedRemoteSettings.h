#pragma once
// The remote settings the game's operators publish (content/remote-settings.json: the keys of
// the remote configuration service, e.g. "PlayerAiSpeed"), built into the program so that the
// simulation plays the match settings that players' devices fetch. They are the balance of the
// default map: see the README's "Balance" section before changing one.

#include <string_view>

#include "start/MatchRoom.h"

namespace content {

/// The text of content/remote-settings.json, as it was when the program was built.
std::string_view ShippedRemoteSettingsJson();
/// The match settings those values give a new room; a key the file lacks keeps the start
/// screen's own value. Throws std::runtime_error for a file that is not an object of numbers.
start::MatchRoomSettings ShippedMatchSettings();

}  // namespace content
