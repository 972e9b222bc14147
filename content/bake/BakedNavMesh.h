#pragma once
// The default map's navigation mesh as the build made it (content/bake/BakeNavMeshTool.cpp), linked
// into the programs that play (library chase_baked_navmesh). Handed to the process, it spares
// every run the mesh's build, the costliest part of loading the match scene and the peak of its
// memory. A map or setting changed since makes a different key, which the pack then does not
// answer: the mesh is built as before.

#include <cstddef>
#include <span>

namespace content {

/// The pack's bytes (engine::PackBakedNavMeshes' format).
std::span<const unsigned char> BuiltDefaultNavMeshPack();
/// Hands the pack to this process's navigation mesh builds (engine::OfferBakedNavMeshes).
void OfferBuiltDefaultNavMesh();

}  // namespace content
