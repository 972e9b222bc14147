/*
 * Embeds the pack file in the program's read-only data when this source is assembled, and hands
 * its bytes to the navigation mesh builder.
 */
#include "content/bake/BakedNavMesh.h"

#include "engine/navigation/NavMeshBuilder.h"

// CHASE_NAVMESH_PACK: the path of the pack the build made, as a string literal.
asm(".section .rodata\n"
    ".balign 16\n"
    ".type chase_default_navmesh_pack, @object\n"
    "chase_default_navmesh_pack:\n"
    ".incbin \"" CHASE_NAVMESH_PACK "\"\n"
    "chase_default_navmesh_pack_end:\n"
    ".previous\n");
// C linkage keeps these names unmangled, so they match the assembler labels.
extern "C" const unsigned char chase_default_navmesh_pack[];
extern "C" const unsigned char chase_default_navmesh_pack_end[];

namespace content {

// The span points into the program's own image and needs no freeing.
std::span<const unsigned char> BuiltDefaultNavMeshPack() {
    return {chase_default_navmesh_pack,
            static_cast<std::size_t>(chase_default_navmesh_pack_end - chase_default_navmesh_pack)};
}

void OfferBuiltDefaultNavMesh() {
    const auto pack = BuiltDefaultNavMeshPack();
    engine::OfferBakedNavMeshes(pack.data(), pack.size());
}

}  // namespace content
