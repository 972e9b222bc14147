/*
 * Turns the JSON text of a map into checked MapData, or stops at the first problem with an error
 * that names the field. LoadMapFile reads the bytes and passes them to LoadMapData, which parses
 * them and hands the root to ReadMap. From there the Read functions follow the shape of the
 * document through Field, which pairs one JSON value with its path. Fields only refer to the
 * parsed document, so it has to stay alive until ReadMap has copied everything out.
 */
#include "content/MapData.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

namespace content {

// The base class is initialised first, while both strings are still whole; the moves into the
// members come after what() has been put together.
MapError::MapError(std::string fieldPath, std::string problem)
    : std::runtime_error(fieldPath + ": " + problem), fieldPath_(std::move(fieldPath)), problem_(std::move(problem)) {}

const std::vector<platform::Vec3>& MapData::ItemPlaces(int colour) const {
    // Checked before the subtraction and cast: colour 0 would become -1 and then a huge unsigned
    // index.
    if (colour < 1 || colour > ColourCount) throw std::out_of_range("no colour " + std::to_string(colour));
    return itemPlaces[static_cast<std::size_t>(colour - 1)];
}

namespace {

using nlohmann::json;

// One JSON value and where it sits in the document, so every complaint can name its field.
class Field {
public:
    Field(const json& value, std::string path) : value_(value), path_(std::move(path)) {}

    // Marked noreturn so that Colour can end in a call to it without a return statement.
    [[noreturn]] void Fail(std::string problem) const { throw MapError(path_, std::move(problem)); }

    /// An object whose keys are all among `known`.
    const Field& Object(std::initializer_list<std::string_view> known) const {
        if (!value_.is_object()) Fail("must be an object");
        for (const auto& [key, unused] : value_.items()) {
            bool ok = false;
            for (auto k : known) ok = ok || key == k;
            // Going through Member extends the path with the offending key, so the message reads
            // "jail.cagekey: unknown field" and does not just blame "jail".
            if (!ok) Member(key).Fail("unknown field");
        }
        return *this;
    }
    bool Has(std::string_view key) const { return value_.contains(key); }
    Field Member(std::string_view key) const {
        // The root has an empty path, so its members are named "doors" and not ".doors"; deeper
        // ones join with a dot, as in "jail.cage".
        std::string path = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
        auto it = value_.find(key);
        if (it == value_.end()) throw MapError(path, "missing");
        return {*it, std::move(path)};
    }
    /// The elements of an array of at least `minCount`.
    std::vector<Field> Elements(std::size_t minCount = 0) const {
        if (!value_.is_array()) Fail("must be an array");
        if (value_.size() < minCount) {
            if (minCount == 1) Fail("must not be empty");
            Fail("needs at least " + std::to_string(minCount) + " entries, has " + std::to_string(value_.size()));
        }
        std::vector<Field> out;
        // The index goes into the path, counted from 0: a bad colour in the third door is reported
        // as "doors[2].colour".
        for (std::size_t i = 0; i < value_.size(); ++i) out.emplace_back(value_[i], path_ + "[" + std::to_string(i) + "]");
        return out;
    }

    float Number() const {
        if (!value_.is_number()) Fail("must be a number");
        // Read as a double and bounded before narrowing, so the cast to float cannot overflow.
        // Exactly 1e6 passes, 1000001 does not.
        double d = value_.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e6) Fail("must be a number between -1e6 and 1e6");
        return static_cast<float>(d);
    }
    /// A colour number; anything else, a string or 1.5 included, gets the same answer.
    int Colour() const {
        // Positive whole numbers parse as unsigned, negative ones as signed.
        if (value_.is_number_unsigned()) {
            // Compared at 64 bits, before the cast: 4294967297 cut down to a 32-bit int would be 1
            // and pass as a colour.
            auto u = value_.get<std::uint64_t>();
            if (u >= 1 && u <= ColourCount) return static_cast<int>(u);
        } else if (value_.is_number_integer()) {
            auto n = value_.get<std::int64_t>();
            if (n >= 1 && n <= ColourCount) return static_cast<int>(n);
        }
        Fail("must be 1, 2 or 3");
    }
    std::string String() const {
        if (!value_.is_string()) Fail("must be a string");
        return value_.get<std::string>();
    }
    platform::Vec3 Vector() const {
        // The length is settled here, so the three indexed reads below are within bounds. A
        // component that is not a number is then named on its own, as in "floor.center[1]".
        if (!value_.is_array() || value_.size() != 3) Fail("must be an array of 3 numbers");
        auto e = Elements();
        return {e[0].Number(), e[1].Number(), e[2].Number()};
    }

private:
    const json& value_;
    std::string path_;
};

// The "center" and "size" of a box held in `f`, whatever other fields `f` has.
MapBox ReadBoxFields(const Field& f) {
    // Braced initialisers run left to right, so a bad centre is reported before a bad size.
    MapBox box{f.Member("center").Vector(), f.Member("size").Vector()};
    // One flat axis is enough to refuse the box: [10, 0, 4] fails, and the error points at "size"
    // as a whole.
    if (!(box.size.x > 0 && box.size.y > 0 && box.size.z > 0))
        f.Member("size").Fail("every size must be greater than 0");
    return box;
}

// For boxes that hold nothing else. Walls and doors carry extra keys, which the check here would
// refuse, so they list their own keys and call ReadBoxFields directly.
MapBox ReadBox(const Field& f) {
    f.Object({"center", "size"});
    return ReadBoxFields(f);
}

std::vector<MapBox> ReadBoxes(const Field& f, std::size_t minCount) {
    std::vector<MapBox> out;
    for (const auto& e : f.Elements(minCount)) out.push_back(ReadBox(e));
    return out;
}

std::vector<platform::Vec3> ReadPoints(const Field& f, std::size_t minCount) {
    std::vector<platform::Vec3> out;
    for (const auto& e : f.Elements(minCount)) out.push_back(e.Vector());
    return out;
}

MapWall ReadWall(const Field& f) {
    f.Object({"name", "center", "size"});
    MapWall wall;
    // The one optional key of a map file. Without it the name stays empty.
    if (f.Has("name")) wall.name = f.Member("name").String();
    wall.box = ReadBoxFields(f);
    return wall;
}

MapDoor ReadDoor(const Field& f) {
    f.Object({"colour", "center", "size"});
    MapDoor door;
    door.colour = f.Member("colour").Colour();
    door.box = ReadBoxFields(f);
    return door;
}

MapData ReadMap(const Field& root) {
    // Runs before any member is read, so a misspelt "wallz" is reported as an unknown field and
    // not as a missing "walls". A new top-level key must be added to this list as well as read
    // below.
    root.Object({"name", "floor", "walls", "jail", "doors", "exitDoor", "wayPoints", "itemPlaces", "survivorSpawns",
                 "enemySpawns", "lobbySpawn", "releaseAreas"});
    MapData map;
    map.name = root.Member("name").String();
    map.floor = ReadBox(root.Member("floor"));
    for (const auto& e : root.Member("walls").Elements()) map.walls.push_back(ReadWall(e));

    Field jail = root.Member("jail");
    jail.Object({"walls", "cage", "cageKey"});
    map.jail.walls = ReadBoxes(jail.Member("walls"), 1);
    map.jail.cage = ReadBox(jail.Member("cage"));
    map.jail.cageKey = ReadBox(jail.Member("cageKey"));

    // Kept in a variable so that a missing colour can be blamed on "doors" after the entries have
    // been read.
    Field doors = root.Member("doors");
    for (const auto& e : doors.Elements(1)) map.doors.push_back(ReadDoor(e));
    // Every colour needs at least one door, and repeats are allowed: colours 1, 1, 2, 3 pass,
    // while 1, 1, 3 fail for want of colour 2.
    for (int c = 1; c <= ColourCount; ++c) {
        bool found = false;
        for (const auto& d : map.doors) found = found || d.colour == c;
        if (!found) doors.Fail("has no door of colour " + std::to_string(c) + " (" + std::string(match::ColourWord(c)) + ")");
    }
    map.exitDoor = ReadBox(root.Member("exitDoor"));

    // Three keys go onto three different way points.
    map.wayPoints = ReadPoints(root.Member("wayPoints"), 3);

    Field places = root.Member("itemPlaces");
    places.Object({"blue", "red", "green"});
    // The order must match the colour numbers, since the index is colour - 1: "red" fills slot 1,
    // which ItemPlaces(2) returns.
    const char* keys[ColourCount] = {"blue", "red", "green"};
    for (int c = 0; c < ColourCount; ++c) map.itemPlaces[static_cast<std::size_t>(c)] = ReadPoints(places.Member(keys[c]), 1);

    map.survivorSpawns = ReadBoxes(root.Member("survivorSpawns"), 1);
    map.enemySpawns = ReadBoxes(root.Member("enemySpawns"), 1);
    map.lobbySpawn = ReadBox(root.Member("lobbySpawn"));
    map.releaseAreas = ReadBoxes(root.Member("releaseAreas"), 1);
    return map;
}

}  // namespace

MapData LoadMapData(std::string_view jsonText) {
    json doc;
    try {
        doc = json::parse(jsonText.begin(), jsonText.end());
    } catch (const json::parse_error& e) {
        throw MapError("map", std::string("not valid JSON (") + e.what() + ")");
    }
    // Tested here although ReadMap checks again, because the root's path is empty and an error
    // from there would name no field.
    if (!doc.is_object()) throw MapError("map", "must be a JSON object");
    return ReadMap(Field(doc, ""));
}

MapData LoadMapFile(const std::filesystem::path& file) {
    // With an error code the query does not throw; if it fails it answers false, and the open
    // below reports the trouble.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw MapError(file.string(), "is a directory, not a map file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MapError(file.string(), "cannot be read");
    std::ostringstream text;
    // An empty file leaves an empty string, which the parser then turns down as invalid JSON.
    text << in.rdbuf();
    if (in.bad()) throw MapError(file.string(), "cannot be read");
    try {
        return LoadMapData(text.str());
    } catch (const MapError& e) {
        // Built from the two parts, not from what(), so the file name joins the path and Problem()
        // stays the bare complaint.
        throw MapError(file.string() + ": " + e.FieldPath(), e.Problem());
    }
}

}  // namespace content
