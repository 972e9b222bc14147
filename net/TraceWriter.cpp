/*
 * Turns each traced message into one compact JSON object on its own text line. Every message
 * method builds a Line, which sets the time, sender and kind, then adds its own fields in the
 * order readers will see and hands the finished text to Write, the one place that touches the
 * stream and the line count. The helpers before them turn network values into JSON together with a
 * parallel record of their types.
 */
#include "net/TraceWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace net {

namespace {

using Json = nlohmann::ordered_json;

// A float32 as the decimal it was written as (23.1, not 23.100000381469727).
Json FloatJson(float value) {
    // JSON has no notation for NaN or infinity, so both become null.
    if (!std::isfinite(value)) return Json(nullptr);
    char buffer[32];
    // to_chars writes the shortest digits that read back as the same float, and no terminator;
    // strtod needs one, and 32 bytes leave room for it after the longest float.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    *end = '\0';
    // Reading the digits back as a double is what keeps them short: 23.1f becomes "23.1", then the
    // double that prints as 23.1.
    return Json(std::strtod(buffer, nullptr));
}

Json DoubleJson(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Coordinates read best as plain numbers: [4,0,9] rather than [4.0,0.0,9.0].
Json CoordinateJson(float value) {
    // The bound keeps the cast within std::int64_t. 4.0 becomes 4 and -0.0 becomes 0, while 2.5,
    // NaN and anything from 1e9 up go on to FloatJson.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e9f)
        return Json(static_cast<std::int64_t>(value));
    return FloatJson(value);
}

Json VecJson(Vec3 v) { return Json::array({CoordinateJson(v.x), CoordinateJson(v.y), CoordinateJson(v.z)}); }
Json QuatJson(Quat q) {
    return Json::array({CoordinateJson(q.x), CoordinateJson(q.y), CoordinateJson(q.z), CoordinateJson(q.w)});
}

// Calls itself for the items of arrays and tables, at any depth. The result alone can be
// ambiguous, since a vec3 looks like an array of three numbers; the types written beside it tell
// them apart.
Json ValueJson(const NetworkValue& value) {
    using Type = NetworkValue::Type;
    switch (value.GetType()) {
        case Type::Bool: return Json(value.AsBool());
        case Type::Int32: return Json(value.AsInt32());
        case Type::Int64: return Json(value.AsInt64());
        case Type::Float32: return FloatJson(value.AsFloat32());
        case Type::Float64: return DoubleJson(value.AsFloat64());
        case Type::String: return Json(value.AsString());
        case Type::Array: {
            Json out = Json::array();
            for (const auto& item : value.AsArray()) out.push_back(ValueJson(item));
            return out;
        }
        case Type::Table: {
            Json out = Json::object();
            for (const auto& [key, item] : value.AsTable()) out[key] = ValueJson(item);
            return out;
        }
        case Type::Player: return Json(value.AsPlayer());
        case Type::Vec3: return VecJson(value.AsVec3());
    }
    // With no default case above, compilers can warn when a new type lacks its case; a value
    // outside the enum ends here as null.
    return Json(nullptr);
}

// Names the outermost type only: an array is "array", whatever its items are.
Json TypeJson(const NetworkValue& value) { return Json(std::string(NetworkValue::TypeName(value.GetType()))); }

// Item i of "types" describes item i of the values. The key "types" is fixed, so a line has room
// for one such list or table; a second would overwrite the first one's types.
void ListWithTypes(Json& line, const char* valuesKey, const Values& values) {
    Json items = Json::array();
    Json types = Json::array();
    for (const auto& value : values) {
        items.push_back(ValueJson(value));
        types.push_back(TypeJson(value));
    }
    line[valuesKey] = std::move(items);
    line["types"] = std::move(types);
}

// As ListWithTypes, but matched by key instead of position. Starting from Json::object() makes an
// empty table print as {}; a default Json would print as null.
void TableWithTypes(Json& line, const char* valuesKey, const NetworkTable& table) {
    Json items = Json::object();
    Json types = Json::object();
    for (const auto& [key, value] : table) {
        items[key] = ValueJson(value);
        types[key] = TypeJson(value);
    }
    line[valuesKey] = std::move(items);
    line["types"] = std::move(types);
}

// These words are part of the trace format, so changing one breaks whatever reads the traces.
const char* TargetName(CallTarget target) {
    switch (target) {
        case CallTarget::All: return "all";
        case CallTarget::AllBuffered: return "all_buffered";
        case CallTarget::MasterClient: return "master";
        case CallTarget::Player: return "player";
    }
    return "?";
}

const char* ReceiversName(platform::EventReceivers receivers) {
    switch (receivers) {
        case platform::EventReceivers::All: return "all";
        case platform::EventReceivers::Others: return "others";
        case platform::EventReceivers::MasterClient: return "master";
    }
    return "?";
}

}  // namespace

// One record being built. Text prints it without indentation, and JSON escapes line breaks inside
// strings, so a record cannot spread over two lines; bytes that are not valid UTF-8 come out as
// the replacement character.
class TraceWriter::Line {
public:
    Line(double t, std::optional<int> from, const char* kind) {
        // Rounded to whole microseconds, which hides the noise of summed frame times:
        // 0.30000000000000004 is written as 0.3.
        json["t"] = std::round(t * 1e6) / 1e6;
        if (from) json["from"] = *from;
        json["kind"] = kind;
    }
    // Peers' strings may be any bytes; the trace must not fail on them.
    std::string Text() const { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }
    // An ordered object: keys print in the order they were first set, so t, from and kind lead
    // each line.
    Json json;
};

TraceWriter::TraceWriter(std::ostream& out) : out_(&out) {}

// file_ must stay declared before out_ in the class: members are initialised in declaration order,
// and out_ takes its pointer from file_.
TraceWriter::TraceWriter(const std::filesystem::path& path)
    : file_(std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc)), out_(file_.get()) {
    if (!*file_) throw std::runtime_error("cannot open the trace file " + path.string());
}

void TraceWriter::Write(const std::string& line) {
    // Flushed per line, so a trace shows everything up to a crash.
    *out_ << line << '\n' << std::flush;
    // Counts lines handed to the stream; a sync that is switched off never gets here.
    ++lines_;
}

// The room's name is its own argument and is written instead of anything in the options.
void TraceWriter::Create(double t, int from, const std::string& room, const up::CreateRoom& options) {
    Line line(t, from, "create");
    line.json["room"] = room;
    line.json["visible"] = options.visible;
    line.json["open"] = options.open;
    line.json["max_players"] = options.maxPlayers;
    line.json["lobby"] = options.lobby;
    line.json["expected_users"] = options.expectedUsers;
    TableWithTypes(line.json, "props", options.properties);
    Write(line.Text());
}

// The actor appears twice, as sender and as subject, so that "actor" can be read the same way as
// in master lines, where the two may differ.
void TraceWriter::Join(double t, int actor, const std::string& nickName) {
    Line line(t, actor, "join");
    line.json["actor"] = actor;
    line.json["nick"] = nickName;
    Write(line.Text());
}

void TraceWriter::Leave(double t, int actor) {
    Line line(t, actor, "leave");
    line.json["actor"] = actor;
    Write(line.Text());
}

// `from` is who asked for the change and `actor` the new master client; without a sender the key
// is left out, not written as null.
void TraceWriter::Master(double t, std::optional<int> from, int actor) {
    Line line(t, from, "master");
    line.json["actor"] = actor;
    Write(line.Text());
}

// Here "props" is the kind and the values stand under "set"; in a create line "props" is the key
// of the values.
void TraceWriter::Properties(double t, int from, const NetworkTable& set) {
    Line line(t, from, "props");
    TableWithTypes(line.json, "set", set);
    Write(line.Text());
}

void TraceWriter::RoomFlags(double t, int from, std::optional<bool> open, std::optional<bool> visible) {
    Line line(t, from, "room");
    if (open) line.json["open"] = *open;
    if (visible) line.json["visible"] = *visible;
    Write(line.Text());
}

void TraceWriter::Event(double t, int from, int code, const Values& payload, platform::EventReceivers receivers) {
    Line line(t, from, "event");
    line.json["code"] = code;
    ListWithTypes(line.json, "payload", payload);
    // Left out for the common case: a reader must take a missing "receivers" as all.
    if (receivers != platform::EventReceivers::All) line.json["receivers"] = ReceiversName(receivers);
    Write(line.Text());
}

void TraceWriter::RemoteCall(double t, int from, int view, const std::string& name, CallTarget target, int toActor,
                             const Values& args) {
    Line line(t, from, "rpc");
    line.json["view"] = view;
    line.json["name"] = name;
    line.json["target"] = TargetName(target);
    // toActor has a meaning for the Player target alone and is ignored for the others.
    if (target == CallTarget::Player) line.json["to"] = toActor;
    ListWithTypes(line.json, "args", args);
    Write(line.Text());
}

void TraceWriter::Spawn(double t, int from, int view, const std::string& templateName, bool roomOwned, Vec3 position,
                        Quat rotation) {
    Line line(t, from, "spawn");
    line.json["template"] = templateName;
    line.json["view"] = view;
    line.json["room_owned"] = roomOwned;
    line.json["pos"] = VecJson(position);
    // Order x, y, z, w: the identity rotation prints as [0,0,0,1].
    line.json["rot"] = QuatJson(rotation);
    Write(line.Text());
}

void TraceWriter::Despawn(double t, std::optional<int> from, int view) {
    Line line(t, from, "despawn");
    line.json["view"] = view;
    Write(line.Text());
}

void TraceWriter::Scene(double t, int from, int index) {
    Line line(t, from, "scene");
    line.json["index"] = index;
    Write(line.Text());
}

// Takes a single actor number, so a team line is about its own sender.
void TraceWriter::Team(double t, int from, int code) {
    Line line(t, from, "team");
    line.json["actor"] = from;
    line.json["code"] = code;
    Write(line.Text());
}

void TraceWriter::Sync(double t, int from, int view, Vec3 position, Quat rotation, bool teleport) {
    // Tested before the Line is built, so unwanted transforms cost no JSON work.
    if (!includeSync_) return;
    Line line(t, from, "sync");
    line.json["view"] = view;
    line.json["pos"] = VecJson(position);
    line.json["rot"] = QuatJson(rotation);
    line.json["teleport"] = teleport;
    Write(line.Text());
}

}  // namespace net
