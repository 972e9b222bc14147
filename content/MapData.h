#pragma once
// A map as data: what a map file holds, parsed and checked, with no engine behind it. The
// builder (MapBuilder.h) turns it into scene objects.
//
// Conventions of a map file (JSON):
// - World units; y is up; the floor's top is the walking surface (y = 0 on the default map).
// - A point (way point, item place) is where a character's feet or a pick-up's base go: on the
//   walking surface, not above it.
// - A box is {"center": [x, y, z], "size": [sx, sy, sz]}: axis-aligned, full extents, every
//   size above 0. Spawn volumes, release areas and the cage area are boxes whose bottom is the
//   walking surface and whose height is small, since a random point of the box is where a
//   character is put.
// - Colours are numbers: 1 Blue, 2 Red, 3 Green.
// - Unknown fields are errors, so a misspelt optional field does not pass unnoticed.

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "match/Colours.h"
#include "platform/Math.h"

namespace content {

/// A map that cannot be used. what() is "<field path>: <problem>", e.g.
/// "doors[2].colour: must be 1, 2 or 3"; from a file, the file name comes first.
class MapError : public std::runtime_error {
public:
    MapError(std::string fieldPath, std::string problem);
    /// The offending field, e.g. "doors[2].colour"; "map" for the document as a whole.
    const std::string& FieldPath() const { return fieldPath_; }
    const std::string& Problem() const { return problem_; }

private:
    std::string fieldPath_;
    std::string problem_;
};

constexpr int ColourCount = static_cast<int>(match::kColours.size());

struct MapBox {
    platform::Vec3 center;
    platform::Vec3 size;
    platform::Bounds Bounds() const { return {center - size * 0.5f, center + size * 0.5f}; }
};

/// A solid obstacle on the default layer: outer wall, room wall, crate.
struct MapWall {
    std::string name;  ///< optional in the file; the builder numbers unnamed walls
    MapBox box;
};

/// A door panel closing a doorway; the box is the closed panel.
struct MapDoor {
    int colour = 0;
    MapBox box;
};

struct MapJail {
    /// The jail's walls, on the layer "Jail": solid, but sight lines pass them.
    std::vector<MapBox> walls;
    /// The cage area inside the walls, where prisoners are put.
    MapBox cage;
    /// The cage key's solid body, outside the walls where a survivor can reach it.
    MapBox cageKey;
};

struct MapData {
    std::string name;
    MapBox floor;
    std::vector<MapWall> walls;
    MapJail jail;
    std::vector<MapDoor> doors;
    MapBox exitDoor;
    /// At least 3, in the open map (the keys are laid on them and the bots patrol them).
    std::vector<platform::Vec3> wayPoints;
    /// The places of each colour's item, indexed by colour - 1; none is empty.
    std::array<std::vector<platform::Vec3>, ColourCount> itemPlaces;
    std::vector<MapBox> survivorSpawns;
    std::vector<MapBox> enemySpawns;
    MapBox lobbySpawn;
    std::vector<MapBox> releaseAreas;

    /// The item places of colour 1, 2 or 3; throws std::out_of_range for another number.
    const std::vector<platform::Vec3>& ItemPlaces(int colour) const;
};

/// Parses and checks a map document; throws MapError naming the first bad field.
MapData LoadMapData(std::string_view jsonText);
/// The same from a file; a file that cannot be read is a MapError too.
MapData LoadMapFile(const std::filesystem::path& file);

}  // namespace content
