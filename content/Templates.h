#pragma once
// The game's object templates, built from components: characters (human and bot, each side),
// keys, items, the feed line, and the thrown stone (local, see StoneTemplate.h). Every character
// and pick-up is a networked object: a network view and a transform synchroniser, a collider on
// its layer, and its tag.

#include "engine/Catalog.h"

namespace content {

void RegisterTemplates(engine::Catalog& catalog);

}  // namespace content
