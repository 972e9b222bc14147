/*
 * Keeps typed settings in a map and mirrors them to a JSON file. The constructor loads the file
 * once; reads and changes then touch only the map, and each change raises dirty_ so that
 * SaveIfChanged knows to call Save. Every entry is stored with its type name, which Read checks
 * before the value is let in. A file refused as a whole goes to SetAside, and if it cannot be
 * moved, writable_ keeps Save away from it for the rest of the run.
 */
#include "engine/FileSettings.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <variant>

#include "engine/DeviceFile.h"
#include "platform/Logger.h"

namespace engine {

namespace {
// Save writes this number and Load demands it, so raising it makes Load set aside every file
// written before, unless Load also learns the old format.
constexpr int kFormatVersion = 1;
}  // namespace

FileSettings::FileSettings(std::filesystem::path file, platform::Logger* log)
    : file_(std::move(file)), log_(log) {
    if (!file_.empty()) Load();
}

namespace {
// The value of one stored entry, or why it cannot be read.
struct ReadEntry {
    // Empty when the entry is refused; problem then ends the error line that Load writes.
    std::optional<std::variant<int, float, std::string>> value;
    std::string problem;
};

ReadEntry Read(const nlohmann::json& entry) {
    if (!entry.is_object()) return {{}, "it is not a typed entry"};
    auto type = entry.find("type");
    if (type == entry.end() || !type->is_string()) return {{}, "it has no type"};
    auto value = entry.find("value");
    if (value == entry.end()) return {{}, "it has no value"};
    const std::string& name = type->get_ref<const std::string&>();
    if (name == "int") {
        // A value written as 2.0 parses as a float and is refused here. The parser holds
        // non-negative integers as unsigned and negative ones as signed, hence the two range tests
        // below: 3000000000 is refused by the first, -5 passes the second.
        if (!value->is_number_integer()) return {{}, "its value is not a whole number"};
        // Compared before any narrowing: a value past the range would otherwise come back wrapped.
        const bool inRange = value->is_number_unsigned()
                                 ? value->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)
                                 : value->get<std::int64_t>() >= INT_MIN && value->get<std::int64_t>() <= INT_MAX;
        if (!inRange) return {{}, "its value " + value->dump() + " is out of range"};
        return {static_cast<int>(value->get<std::int64_t>()), {}};
    }
    if (name == "float") {
        if (!value->is_number()) return {{}, "its value is not a number"};
        const double d = value->get<double>();
        // Narrowing a double beyond the float range is undefined, so it is refused first.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX))
            return {{}, "its value " + value->dump() + " is out of range"};
        // Save widens a float to a double, so the same float comes back: 0.1f is stored as about
        // 0.10000000149 and narrows to 0.1f again.
        return {static_cast<float>(d), {}};
    }
    if (name == "string") {
        if (!value->is_string()) return {{}, "its value is not a text"};
        return {value->get<std::string>(), {}};
    }
    return {{}, "its type \"" + name + "\" is unknown"};
}
}  // namespace

// A missing file is no error: the map stays empty. The checks on the whole file come before any
// entry is taken, so SetAside never follows a partial load.
void FileSettings::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.str());
    } catch (const std::exception& e) {
        SetAside(std::string("are unreadable (") + e.what() + ")");
        return;
    }
    if (!doc.is_object()) return SetAside("are unreadable (not a table)");
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_number_integer()) return SetAside("are unreadable (no format number)");
    // A format this version does not know may mean something else by the same keys.
    if (*format != kFormatVersion)
        return SetAside("have format " + format->dump() + ", which this version does not read");
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return SetAside("are unreadable (no table of values)");
    // A dropped entry does not raise dirty_; it stays in the file until the next Save rewrites the
    // file from the map.
    for (const auto& [key, entry] : values->items()) {
        ReadEntry read = Read(entry);
        if (read.value) {
            values_[key] = std::move(*read.value);
        } else if (log_) {
            log_->Error("stored setting \"" + key + "\" in " + file_.string() + " is dropped: " + read.problem);
        }
    }
}

void FileSettings::SetAside(const std::string& why) {
    values_.clear();
    const auto aside = SetAsideCorrupt(file_);
    if (!aside) {
        // Writing would destroy the only copy; this run keeps its settings in memory instead.
        writable_ = false;
        if (log_) log_->Error("stored settings in " + file_.string() + " " + why +
                              "; they could not be kept aside, so the file is left as it is and nothing is "
                              "written to it this run");
        return;
    }
    if (log_) log_->Error("stored settings in " + file_.string() + " " + why + "; kept as " + aside->string() +
                          ", starting empty");
}

// Types are not converted: a key holding the float 2.0 gives the fallback here, just as a missing
// key does.
int FileSettings::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

float FileSettings::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string FileSettings::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

// Replaces the type along with the value, so SetInt on a key that held a text turns it into an
// int. dirty_ rises even when the value is the same as before.
void FileSettings::Put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    dirty_ = true;
}

void FileSettings::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void FileSettings::DeleteAll() {
    values_.clear();
    dirty_ = true;
}

void FileSettings::Save() {
    // Cleared ahead of the early return, so that SaveIfChanged does not call again every frame
    // when nothing can be written.
    dirty_ = false;
    if (file_.empty() || !writable_) return;
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                const char* type = std::is_same_v<V, int> ? "int" : std::is_same_v<V, float> ? "float" : "string";
                values[key] = {{"type", type}, {"value", v}};
            },
            value);
    }
    nlohmann::json doc = {{"format", kFormatVersion}, {"values", values}};
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    auto fresh = file_;
    fresh += ".new";
    // The rename runs only once the new file is written, so a failed write leaves the old one in
    // place. The comma makes the test read ec after the rename, which clears it on success, so an
    // earlier folder error is not counted.
    if (!WriteDurably(fresh, doc.dump(1)) || (std::filesystem::rename(fresh, file_, ec), ec)) {
        dirty_ = true;  // try again at the next save
        if (log_) log_->Error("could not write stored settings to " + file_.string());
    }
}

}  // namespace engine
