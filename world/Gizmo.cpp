/*
 * Builds the editing sphere afresh on each call from current values.
 */
#include "world/Gizmo.h"

#include "platform/SceneObject.h"

namespace world {

Gizmo::WireSphere Gizmo::EditorMarker() const { return {Object().Position(), gizmoSize, gizmoColor}; }

}  // namespace world
