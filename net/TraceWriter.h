#pragma once
// The trace: every message the room host passes, as one JSON line, for debugging and for checks
// from outside the process. Each line has the host's time `t` (seconds), the sending actor
// `from` as the host stamped it (absent where the host acted on its own, as when the master
// client moves after a departure), the `kind`, and the message's fields; every value has its
// type beside it (i32, i64, f32, f64, bool, str, array, table, player, vec3):
//
//   {"t":12.5,"from":1,"kind":"event","code":0,"payload":[2,898],"types":["i32","i32"]}
//   {"t":3.1,"from":1,"kind":"props","set":{"st":23.1},"types":{"st":"f64"}}
//   {"t":60.0,"kind":"master","actor":2}
//
// Kinds: create, join, leave, master, props, room (open/visible), event, rpc, spawn, despawn,
// scene, team, and sync (transform updates, only when asked for: they are many).

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "net/Message.h"

namespace net {

class TraceWriter {
public:
    /// Writes to `out`, which must outlive the writer.
    explicit TraceWriter(std::ostream& out);
    /// Writes to a new file at `path` (replacing one that is there); throws std::runtime_error
    /// when it cannot be opened.
    explicit TraceWriter(const std::filesystem::path& path);

    void SetIncludeSync(bool on) { includeSync_ = on; }
    bool IncludesSync() const { return includeSync_; }
    std::size_t LinesWritten() const { return lines_; }

    void Create(double t, int from, const std::string& room, const up::CreateRoom& options);
    void Join(double t, int actor, const std::string& nickName);
    void Leave(double t, int actor);
    void Master(double t, std::optional<int> from, int actor);
    void Properties(double t, int from, const NetworkTable& set);
    void RoomFlags(double t, int from, std::optional<bool> open, std::optional<bool> visible);
    void Event(double t, int from, int code, const Values& payload, platform::EventReceivers receivers);
    void RemoteCall(double t, int from, int view, const std::string& name, CallTarget target, int toActor,
                    const Values& args);
    void Spawn(double t, int from, int view, const std::string& templateName, bool roomOwned, Vec3 position,
               Quat rotation);
    void Despawn(double t, std::optional<int> from, int view);
    void Scene(double t, int from, int index);
    void Team(double t, int from, int code);
    void Sync(double t, int from, int view, Vec3 position, Quat rotation, bool teleport);

private:
    class Line;
    void Write(const std::string& line);

    std::unique_ptr<std::ofstream> file_;
    std::ostream* out_;
    bool includeSync_ = false;
    std::size_t lines_ = 0;
};

}  // namespace net
