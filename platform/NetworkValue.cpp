/*
 * Implements the insertion-ordered table and the text forms of network values. Entries sit in a
 * plain vector searched from the front, so a lookup takes time in proportion to the table's size.
 * The constructor and Merge both insert through Set, which is what keeps a key from appearing
 * twice. Describe picks its branch from GetType and reads with the matching accessor, so those
 * reads don't throw NetworkValueError.
 */
#include "platform/NetworkValue.h"

#include <algorithm>
#include <charconv>

namespace platform {

NetworkTable::NetworkTable(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) Set(key, value);
}

void NetworkTable::Set(std::string key, NetworkValue value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    // Appending may reallocate the vector, so a pointer from Find or a reference from At must not
    // be kept across adding a key.
    entries_.emplace_back(std::move(key), std::move(value));
}

const NetworkValue* NetworkTable::Find(std::string_view key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

const NetworkValue& NetworkTable::At(std::string_view key) const {
    if (const NetworkValue* value = Find(key)) return *value;
    throw NetworkValueError("no key \"" + std::string(key) + "\" in the table");
}

void NetworkTable::Merge(const NetworkTable& changes) {
    for (const auto& [key, value] : changes) Set(key, value);
}

bool NetworkTable::Remove(std::string_view key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    // The later entries close up and the key loses its place: with a, b, c, removing a and setting
    // it again gives b, c, a.
    entries_.erase(it);
    return true;
}

bool NetworkTable::operator==(const NetworkTable& other) const { return entries_ == other.entries_; }

std::string_view NetworkValue::TypeName(Type type) {
    switch (type) {
        case Type::Bool: return "bool";
        case Type::Int32: return "i32";
        case Type::Int64: return "i64";
        case Type::Float32: return "f32";
        case Type::Float64: return "f64";
        case Type::String: return "str";
        case Type::Array: return "array";
        case Type::Table: return "table";
        case Type::Player: return "player";
        case Type::Vec3: return "vec3";
    }
    // Reached only by a value outside the enum, since the switch covers each enumerator.
    return "?";
}

namespace {
// Without a precision argument, to_chars writes the fewest digits that read back as the same value
// of that type, so the float 0.1f prints as 0.1 and not as its longer double expansion.
template <class Number>
std::string Shortest(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars adds no terminating null; result.ptr marks where the text ends.
    return std::string(buffer, result.ptr);
}
}  // namespace

std::string NetworkValue::Describe() const {
    std::string out(TypeName(GetType()));
    out += ' ';
    switch (GetType()) {
        case Type::Bool: out += AsBool() ? "true" : "false"; break;
        case Type::Int32: out += std::to_string(AsInt32()); break;
        case Type::Int64: out += std::to_string(AsInt64()); break;
        case Type::Float32: out += Shortest(AsFloat32()); break;
        case Type::Float64: out += Shortest(AsFloat64()); break;
        case Type::String: out += '"' + AsString() + '"'; break;
        // Arrays and tables show only their size, so nested values don't lengthen the line.
        case Type::Array: out += "[" + std::to_string(AsArray().size()) + " values]"; break;
        case Type::Table: out += "{" + std::to_string(AsTable().Size()) + " keys}"; break;
        case Type::Player: out += "#" + std::to_string(AsPlayer()); break;
        case Type::Vec3: {
            Vec3 v = AsVec3();
            out += "(" + Shortest(v.x) + ", " + Shortest(v.y) + ", " + Shortest(v.z) + ")";
            break;
        }
    }
    return out;
}

std::vector<NetworkValue::Type> TypesOf(const std::vector<NetworkValue>& values) {
    std::vector<NetworkValue::Type> types;
    types.reserve(values.size());
    for (const auto& v : values) types.push_back(v.GetType());
    return types;
}

std::string DescribeTypes(const std::vector<NetworkValue::Type>& types) {
    std::string out = "(";
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i) out += ", ";
        out += NetworkValue::TypeName(types[i]);
    }
    return out + ")";
}

}  // namespace platform
