/*
 * Builds the index-to-name table afresh for each caller, which owns its copy.
 */
#include "content/Layers.h"

namespace content {

std::map<int, std::string> GameLayers() {
    return {{8, "Player"}, {9, "Enemy"}, {10, "Interactable"}, {11, "Jail"}};
}

}  // namespace content
