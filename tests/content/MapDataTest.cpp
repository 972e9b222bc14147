/*
 * Checks the map loader from both sides: the default JSON must arrive in the right fields, and
 * damaged versions of it must be refused with an exact message. The same JSON is parsed separately
 * as a plain document, which serves as the expected values and as the base that each bad case
 * spoils. Errors travel as MapError, which joins the path of the field and the problem, and
 * loading from a file puts the file's path in front.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "content/DefaultMap.h"
#include "content/MapData.h"

namespace {

using content::LoadMapData;
using content::MapError;
using nlohmann::json;

// Parses anew on each call, so a test can spoil its document without affecting another.
json DefaultDoc() { return json::parse(content::DefaultMapJson()); }

// Narrows to float, the type of the map's vectors, so the results can be compared exactly. The
// array must hold three numbers.
platform::Vec3 AsVec(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()}; }

// The message LoadMapData gives for `text`, or "" when it loads.
std::string ErrorFor(const std::string& text) {
    // Catches MapError alone. Any other exception passes through and fails the test, so a bad map
    // has to be reported as this type.
    try {
        LoadMapData(text);
    } catch (const MapError& e) {
        return e.what();
    }
    return "";
}

TEST(MapData, ReadsEveryPartOfTheDocumentIntoItsField) {
    const json doc = DefaultDoc();
    const content::MapData map = LoadMapData(content::DefaultMapJson());

    EXPECT_EQ(map.name, doc["name"]);
    EXPECT_EQ(map.floor.center, AsVec(doc["floor"]["center"]));
    EXPECT_EQ(map.floor.size, AsVec(doc["floor"]["size"]));
    ASSERT_EQ(map.walls.size(), doc["walls"].size());
    // Spot checks at fixed indexes: the default map needs at least four walls here and two release
    // areas below.
    EXPECT_EQ(map.walls[3].name, doc["walls"][3]["name"]);
    EXPECT_EQ(map.walls[3].box.size, AsVec(doc["walls"][3]["size"]));
    ASSERT_EQ(map.jail.walls.size(), doc["jail"]["walls"].size());
    EXPECT_EQ(map.jail.cage.center, AsVec(doc["jail"]["cage"]["center"]));
    EXPECT_EQ(map.jail.cageKey.size, AsVec(doc["jail"]["cageKey"]["size"]));
    ASSERT_EQ(map.doors.size(), doc["doors"].size());
    for (std::size_t i = 0; i < map.doors.size(); ++i) {
        EXPECT_EQ(map.doors[i].colour, doc["doors"][i]["colour"]);
        EXPECT_EQ(map.doors[i].box.center, AsVec(doc["doors"][i]["center"]));
    }
    EXPECT_EQ(map.exitDoor.center, AsVec(doc["exitDoor"]["center"]));
    ASSERT_EQ(map.wayPoints.size(), doc["wayPoints"].size());
    EXPECT_EQ(map.wayPoints.back(), AsVec(doc["wayPoints"].back()));
    // Colours count from 1 and this array from 0, so colour 1 is blue, 2 is red and 3 is green.
    const char* colourKeys[] = {"blue", "red", "green"};
    for (int colour = 1; colour <= 3; ++colour) {
        const json& places = doc["itemPlaces"][colourKeys[colour - 1]];
        ASSERT_EQ(map.ItemPlaces(colour).size(), places.size()) << colourKeys[colour - 1];
        EXPECT_EQ(map.ItemPlaces(colour).front(), AsVec(places.front()));
    }
    // One past the last colour has to throw; it must not give an empty list.
    EXPECT_THROW(map.ItemPlaces(4), std::out_of_range);
    ASSERT_EQ(map.survivorSpawns.size(), doc["survivorSpawns"].size());
    ASSERT_EQ(map.enemySpawns.size(), doc["enemySpawns"].size());
    EXPECT_EQ(map.lobbySpawn.size, AsVec(doc["lobbySpawn"]["size"]));
    ASSERT_EQ(map.releaseAreas.size(), doc["releaseAreas"].size());
    EXPECT_EQ(map.releaseAreas[1].center, AsVec(doc["releaseAreas"][1]["center"]));
}

// One way to damage the default map. The function changes a fresh document in place, and the
// message is the whole error text, the field's path first.
struct BadCase {
    const char* what;
    std::function<void(json&)> spoil;
    const char* message;
};

// Each entry does one kind of damage, so one error is expected. The indexes must exist in the
// default map, because json's operator[] pads an array with nulls when written past its end. The
// huge colour is 2^32 + 1, which would become 1 if cut to 32 bits, so the range must be checked
// before narrowing; 1.5 would likewise truncate to 1. The misspelt cage key is added beside the
// right one, so the unknown field is the error and not a missing one.
const BadCase kBadCases[] = {
    {"missing colour", [](json& d) { d["doors"][2].erase("colour"); }, "doors[2].colour: missing"},
    {"colour too high", [](json& d) { d["doors"][2]["colour"] = 4; }, "doors[2].colour: must be 1, 2 or 3"},
    {"colour zero", [](json& d) { d["doors"][0]["colour"] = 0; }, "doors[0].colour: must be 1, 2 or 3"},
    {"colour negative", [](json& d) { d["doors"][0]["colour"] = -2; }, "doors[0].colour: must be 1, 2 or 3"},
    {"colour huge", [](json& d) { d["doors"][0]["colour"] = 4294967297ull; }, "doors[0].colour: must be 1, 2 or 3"},
    {"colour as text", [](json& d) { d["doors"][1]["colour"] = "red"; }, "doors[1].colour: must be 1, 2 or 3"},
    {"colour fractional", [](json& d) { d["doors"][1]["colour"] = 1.5; }, "doors[1].colour: must be 1, 2 or 3"},
    {"a colour without a door", [](json& d) { d["doors"][2]["colour"] = 1; }, "doors: has no door of colour 3 (Green)"},
    {"no doors", [](json& d) { d["doors"] = json::array(); }, "doors: must not be empty"},
    {"two way points", [](json& d) { d["wayPoints"] = {{0, 0, 0}, {1, 0, 1}}; },
     "wayPoints: needs at least 3 entries, has 2"},
    {"empty item places", [](json& d) { d["itemPlaces"]["red"] = json::array(); }, "itemPlaces.red: must not be empty"},
    {"item places of a colour missing", [](json& d) { d["itemPlaces"].erase("green"); }, "itemPlaces.green: missing"},
    {"flat spawn volume", [](json& d) { d["survivorSpawns"][0]["size"][1] = 0; },
     "survivorSpawns[0].size: every size must be greater than 0"},
    {"inverted cage", [](json& d) { d["jail"]["cage"]["size"] = {6, -1, 6}; },
     "jail.cage.size: every size must be greater than 0"},
    {"wall with a zero size", [](json& d) { d["walls"][5]["size"][0] = 0; },
     "walls[5].size: every size must be greater than 0"},
    {"door with a negative size", [](json& d) { d["doors"][1]["size"][2] = -2.5; },
     "doors[1].size: every size must be greater than 0"},
    {"short vector", [](json& d) { d["walls"][3]["center"] = {1, 2}; }, "walls[3].center: must be an array of 3 numbers"},
    {"text coordinate", [](json& d) { d["wayPoints"][4][1] = "0"; }, "wayPoints[4][1]: must be a number"},
    {"absurd coordinate", [](json& d) { d["floor"]["size"][0] = 1e300; },
     "floor.size[0]: must be a number between -1e6 and 1e6"},
    {"coordinate just past the bound", [](json& d) { d["wayPoints"][0][0] = -1.5e6; },
     "wayPoints[0][0]: must be a number between -1e6 and 1e6"},
    {"missing lobby", [](json& d) { d.erase("lobbySpawn"); }, "lobbySpawn: missing"},
    {"release areas not a list", [](json& d) { d["releaseAreas"] = json::object(); }, "releaseAreas: must be an array"},
    {"no release areas", [](json& d) { d["releaseAreas"] = json::array(); }, "releaseAreas: must not be empty"},
    {"no enemy spawns", [](json& d) { d["enemySpawns"] = json::array(); }, "enemySpawns: must not be empty"},
    {"no jail walls", [](json& d) { d["jail"]["walls"] = json::array(); }, "jail.walls: must not be empty"},
    {"misspelt field", [](json& d) { d["jail"]["cageKeys"] = d["jail"]["cageKey"]; }, "jail.cageKeys: unknown field"},
    {"misspelt box field", [](json& d) { d["releaseAreas"][2]["centre"] = {0, 0, 0}; },
     "releaseAreas[2].centre: unknown field"},
    {"exit not a box", [](json& d) { d["exitDoor"] = 5; }, "exitDoor: must be an object"},
    {"wall name not text", [](json& d) { d["walls"][0]["name"] = 3; }, "walls[0].name: must be a string"},
};

TEST(MapData, BadFieldsAreNamedInTheError) {
    for (const BadCase& c : kBadCases) {
        json doc = DefaultDoc();
        c.spoil(doc);
        // The document goes back to text first, so the loader takes the same route as for a real
        // map. The case's label tells which entry failed.
        EXPECT_EQ(ErrorFor(doc.dump()), c.message) << c.what;
    }
}

// The bound takes its ends: a million either way is still a number of the map.
TEST(MapData, NumbersAtTheBoundLoad) {
    json doc = DefaultDoc();
    // Both ends are tried, the lower on a coordinate and the upper on a size, which also has to be
    // above 0. The table above has -1.5e6 refused for the same coordinate.
    doc["wayPoints"][0][0] = -1e6;
    doc["floor"]["size"][0] = 1e6;
    EXPECT_EQ(ErrorFor(doc.dump()), "");
}

TEST(MapData, TextThatIsNotAMapObjectIsRefused) {
    EXPECT_EQ(ErrorFor("[]"), "map: must be a JSON object");
    // rfind with position 0 can match at the very start alone, so a result of 0 means that the
    // text begins with this prefix. What follows the bracket is left open, as it describes the
    // particular syntax error.
    EXPECT_EQ(ErrorFor("{\"name\": \"x\"").rfind("map: not valid JSON (", 0), 0u) << ErrorFor("{\"name\": \"x\"");
    EXPECT_EQ(ErrorFor("").rfind("map: not valid JSON (", 0), 0u);
    EXPECT_EQ(ErrorFor("{\"name\": \"x\",}").rfind("map: not valid JSON (", 0), 0u);
    try {
        LoadMapData("{}");
        FAIL() << "an empty object loaded";
    } catch (const MapError& e) {
        // With every field absent the error names just one, so this also fixes that the name is
        // looked for first. The two parts are read separately here, while the other tests see them
        // joined by a colon.
        EXPECT_EQ(e.FieldPath(), "name");
        EXPECT_EQ(e.Problem(), "missing");
    }
}

// The counterpart of ErrorFor for a path, with the same rule that an empty string means the map
// loaded.
std::string FileErrorFor(const std::filesystem::path& file) {
    try {
        content::LoadMapFile(file);
    } catch (const MapError& e) {
        return e.what();
    }
    return "";
}

TEST(MapData, FilesLoadAndTheirErrorsNameTheFile) {
    const auto dir = std::filesystem::path(::testing::TempDir());
    const auto good = dir / "chase_map_good.json";
    const auto bad = dir / "chase_map_bad.json";
    const auto missing = dir / "chase_map_absent.json";
    json doc = DefaultDoc();
    // The stream is a temporary that closes at the end of the statement, so the text is fully
    // written before the file is loaded below.
    std::ofstream(good) << doc.dump();
    // Changed after the good file was written, so the bad one differs from it in this colour
    // alone.
    doc["doors"][2]["colour"] = 7;
    std::ofstream(bad) << doc.dump();
    // Clears away a file left under this name, so that it really is absent. Removing one that does
    // not exist is no error.
    std::filesystem::remove(missing);

    EXPECT_EQ(content::LoadMapFile(good).doors.size(), doc["doors"].size());
    // The file's path comes before the same message that loading the text would give, so a reader
    // learns both the file and the field.
    EXPECT_EQ(FileErrorFor(bad), bad.string() + ": doors[2].colour: must be 1, 2 or 3");
    EXPECT_EQ(FileErrorFor(missing), missing.string() + ": cannot be read");
    // A directory gets its own message, distinct from that of a file which cannot be read.
    EXPECT_EQ(FileErrorFor(dir), dir.string() + ": is a directory, not a map file");
    std::filesystem::remove(good);
    std::filesystem::remove(bad);
}

}  // namespace
