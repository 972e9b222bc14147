#pragma once
// Typed values that travel between peers: event payloads, remote-call arguments and room
// properties. A value keeps its type end to end: a 32-bit float sent is a 32-bit float received,
// never a double, and an int32 never turns into an int64.
//
//   Network().RaiseEvent(0, {NetworkValue::Int32(a), NetworkValue::Int32(b)});
//   float speed = Network().Room().Properties().At("enemySpeed").AsFloat32();

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Math.h"

namespace platform {

class NetworkValue;

/// Thrown when a value is read as a type it does not hold, or a table lacks a key.
class NetworkValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A table of string keys to values that keeps its keys in the order they were first set.
class NetworkTable {
public:
    using Entry = std::pair<std::string, NetworkValue>;

    NetworkTable() = default;
    /// Entries in order; a repeated key replaces the earlier value in place.
    NetworkTable(std::initializer_list<Entry> entries);

    /// Replaces the value of an existing key where it stands, or appends a new key.
    void Set(std::string key, NetworkValue value);
    /// The value of `key`, or nullptr.
    const NetworkValue* Find(std::string_view key) const;
    /// The value of `key`; throws NetworkValueError when it is missing.
    const NetworkValue& At(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    /// Sets every entry of `changes`, in its order.
    void Merge(const NetworkTable& changes);
    bool Remove(std::string_view key);

    std::size_t Size() const;
    bool Empty() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;
    /// Same keys in the same order with equal values.
    bool operator==(const NetworkTable& other) const;

private:
    std::vector<Entry> entries_;
};

class NetworkValue {
public:
    enum class Type { Bool, Int32, Int64, Float32, Float64, String, Array, Table, Player, Vec3 };
    using Array = std::vector<NetworkValue>;

    static NetworkValue Bool(bool value) { return NetworkValue(value); }
    static NetworkValue Int32(std::int32_t value) { return NetworkValue(value); }
    static NetworkValue Int64(std::int64_t value) { return NetworkValue(value); }
    static NetworkValue Float32(float value) { return NetworkValue(value); }
    static NetworkValue Float64(double value) { return NetworkValue(value); }
    static NetworkValue String(std::string value) { return NetworkValue(std::move(value)); }
    static NetworkValue MakeArray(Array values) { return NetworkValue(std::move(values)); }
    static NetworkValue MakeTable(NetworkTable table) { return NetworkValue(std::move(table)); }
    /// A room player, carried as its actor number.
    static NetworkValue Player(int actorNumber) { return NetworkValue(PlayerRef{actorNumber}); }
    static NetworkValue Vector(platform::Vec3 value) { return NetworkValue(value); }

    Type GetType() const { return static_cast<Type>(value_.index()); }
    bool Is(Type type) const { return GetType() == type; }

    // Reads the value as the type it holds; each throws NetworkValueError for any other type.
    bool AsBool() const { return Get<bool>(Type::Bool); }
    std::int32_t AsInt32() const { return Get<std::int32_t>(Type::Int32); }
    std::int64_t AsInt64() const { return Get<std::int64_t>(Type::Int64); }
    float AsFloat32() const { return Get<float>(Type::Float32); }
    double AsFloat64() const { return Get<double>(Type::Float64); }
    const std::string& AsString() const { return Get<std::string>(Type::String); }
    const Array& AsArray() const { return Get<Array>(Type::Array); }
    const NetworkTable& AsTable() const { return Get<NetworkTable>(Type::Table); }
    /// The actor number of a player value.
    int AsPlayer() const { return Get<PlayerRef>(Type::Player).actorNumber; }
    platform::Vec3 AsVec3() const { return Get<platform::Vec3>(Type::Vec3); }

    /// Same type and equal value (floats compare exactly).
    bool operator==(const NetworkValue& other) const { return value_ == other.value_; }

    /// The short type name used in traces and logs: i32, i64, f32, f64, bool, str, array,
    /// table, player, vec3.
    static std::string_view TypeName(Type type);
    /// A readable form for log lines, e.g. `i32 898` or `str "hello"`.
    std::string Describe() const;

private:
    struct PlayerRef {
        int actorNumber;
        bool operator==(const PlayerRef&) const = default;
    };
    using Storage = std::variant<bool, std::int32_t, std::int64_t, float, double, std::string, Array,
                                 NetworkTable, PlayerRef, platform::Vec3>;

    template <class T>
    explicit NetworkValue(T value) : value_(std::move(value)) {}

    template <class T>
    const T& Get(Type expected) const {
        if (const T* p = std::get_if<T>(&value_)) return *p;
        throw NetworkValueError("network value is " + std::string(TypeName(GetType())) + ", not " +
                                std::string(TypeName(expected)));
    }

    Storage value_;
};

// Defined here, where the entries' type is complete.
inline std::size_t NetworkTable::Size() const { return entries_.size(); }
inline bool NetworkTable::Empty() const { return entries_.empty(); }
inline std::vector<NetworkTable::Entry>::const_iterator NetworkTable::begin() const { return entries_.begin(); }
inline std::vector<NetworkTable::Entry>::const_iterator NetworkTable::end() const { return entries_.end(); }

/// The types of `values`, in order.
std::vector<NetworkValue::Type> TypesOf(const std::vector<NetworkValue>& values);
/// "(i32, i32, bool)": how argument lists appear in log lines.
std::string DescribeTypes(const std::vector<NetworkValue::Type>& types);

}  // namespace platform
