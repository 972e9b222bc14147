/*
 * Turns messages and single network values into msgpack bytes and back. A message is one array,
 * its kind number first and its fields after it; Writer and Reader walk the same Fields() tuples,
 * so their overloads have to mirror each other. Received bytes pass UnpackChecked before Reader
 * sees them, and a failure at either stage becomes the error text of a Decoded instead of an
 * exception for the caller. Transform updates take a shortcut in both directions, which must keep
 * to the layout of the general path.
 */
#include "net/Codec.h"

#include <array>
#include <bit>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#ifndef MSGPACK_NO_BOOST
#define MSGPACK_NO_BOOST
#endif
#include <msgpack.hpp>

namespace net {

namespace {

// Peer-to-host kinds count from 1 and host-to-peer kinds from 101, so that a message sent the
// wrong way is refused as an unknown kind instead of being read as something else.
constexpr int kUpBase = 1;
// A kind is its base plus the alternative's index in the variant: index 2 is 3 going up and 103
// coming down. Reordering the alternatives therefore changes the wire format.
constexpr int kDownBase = 101;

// The highest enumerator of each enumeration that can be read. Reader accepts 0 up to this value,
// so an enumerator added at the end must be named here or it will be refused; an enumeration
// without a specialisation does not compile when read.
template <class E>
struct EnumLast;
template <>
struct EnumLast<platform::EventReceivers> {
    static constexpr int value = static_cast<int>(platform::EventReceivers::MasterClient);
};
template <>
struct EnumLast<platform::DisconnectCause> {
    static constexpr int value = static_cast<int>(platform::DisconnectCause::ConnectionLost);
};
template <>
struct EnumLast<CallTarget> {
    static constexpr int value = static_cast<int>(CallTarget::Player);
};
template <>
struct EnumLast<RoomOperation> {
    static constexpr int value = static_cast<int>(RoomOperation::JoinRandom);
};

// Marks records that list their members through Fields(). Reader fills a record through that same
// tuple, so on a non-const object it has to hold references to the members, not copies.
template <class T>
concept HasFields = requires(const T& t) { t.Fields(); };

// What the packer writes into: the message's own bytes, so nothing is copied out at the end.
struct ByteSink {
    Bytes bytes;
    void write(const char* data, std::size_t size) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), first, first + size);
    }
};

class Writer {
public:
    // The reserve merely saves reallocations; longer messages still grow the vector.
    Writer() : packer_(sink_) { sink_.bytes.reserve(64); }  // most messages fit

    // Moves the buffer out, so this is the last call on a Writer.
    Bytes Take() { return std::move(sink_.bytes); }
    void Array(std::size_t size) { packer_.pack_array(static_cast<std::uint32_t>(size)); }

    void Write(bool v) { v ? packer_.pack_true() : packer_.pack_false(); }
    void Write(std::int32_t v) { packer_.pack_int32(v); }
    void Write(std::int64_t v) { packer_.pack_int64(v); }
    // Written by hand: the packer stores whole-number floats as integers, which would turn a
    // float32 of 30 into an int on the other side (and lose the sign of -0.0).
    void Write(float v) { WriteFloat(0xca, std::bit_cast<std::uint32_t>(v)); }
    void Write(double v) { WriteFloat(0xcb, std::bit_cast<std::uint64_t>(v)); }
    void Write(const std::string& v) {
        packer_.pack_str(static_cast<std::uint32_t>(v.size()));
        packer_.pack_str_body(v.data(), static_cast<std::uint32_t>(v.size()));
    }
    void Write(Vec3 v) {
        Array(3);
        Write(v.x);
        Write(v.y);
        Write(v.z);
    }
    void Write(Quat q) {
        Array(4);
        Write(q.x);
        Write(q.y);
        Write(q.z);
        Write(q.w);
    }
    // Reader's RoomInfo overload expects these six elements in this order; change the two
    // together.
    void Write(const platform::RoomInfo& room) {
        Array(6);
        Write(room.name);
        Write(static_cast<std::int32_t>(room.playerCount));
        Write(static_cast<std::int32_t>(room.maxPlayers));
        Write(room.open);
        Write(room.visible);
        Write(room.removedFromList);
    }
    // A table is an array of key and value pairs rather than a msgpack map, and an empty one is an
    // empty array.
    void Write(const NetworkTable& table) {
        Array(table.Size());
        for (const auto& [key, value] : table) {
            Array(2);
            Write(key);
            Write(value);
        }
    }
    // The type tag travels beside the payload because msgpack's short integers do not tell an
    // Int32 5 from an Int64 5. The tag is the enumerator's number, so renumbering Type breaks the
    // exchange with peers that use the old numbers.
    void Write(const NetworkValue& value) {
        using Type = NetworkValue::Type;
        Array(2);
        Write(static_cast<std::int32_t>(value.GetType()));
        switch (value.GetType()) {
            case Type::Bool: Write(value.AsBool()); break;
            case Type::Int32: Write(value.AsInt32()); break;
            case Type::Int64: Write(value.AsInt64()); break;
            case Type::Float32: Write(value.AsFloat32()); break;
            case Type::Float64: Write(value.AsFloat64()); break;
            case Type::String: Write(value.AsString()); break;
            case Type::Array: Write(value.AsArray()); break;
            case Type::Table: Write(value.AsTable()); break;
            case Type::Player: Write(static_cast<std::int32_t>(value.AsPlayer())); break;
            case Type::Vec3: Write(value.AsVec3()); break;
        }
    }
    // A present value is written bare, with no wrapper, and nil alone marks an absent one.
    template <class T>
    void Write(const std::optional<T>& v) {
        if (v) {
            Write(*v);
        } else {
            packer_.pack_nil();
        }
    }
    template <class T>
    void Write(const std::vector<T>& values) {
        Array(values.size());
        for (const auto& v : values) Write(v);
    }
    template <class E>
        requires std::is_enum_v<E>
    void Write(E e) {
        Write(static_cast<std::int32_t>(e));
    }
    // A nested record is an array as long as its field list, without a kind number; only whole
    // messages carry one.
    template <class S>
        requires HasFields<S>
    void Write(const S& s) {
        auto fields = s.Fields();
        Array(std::tuple_size_v<decltype(fields)>);
        WriteFields(fields);
    }
    template <class Tuple>
    void WriteFields(const Tuple& fields) {
        // The comma fold runs from left to right, so fields go out in the order of the tuple.
        std::apply([&](const auto&... field) { (Write(field), ...); }, fields);
    }

private:
    /// A msgpack float: its marker byte, then its bits, most significant first.
    template <class Bits>
    void WriteFloat(std::uint8_t marker, Bits bits) {
        char out[1 + sizeof bits] = {static_cast<char>(marker)};
        // Shifts the highest byte out first: for four bytes the shifts are 24, 16, 8 and 0, so
        // 1.0f, bits 0x3f800000, becomes ca 3f 80 00 00.
        for (std::size_t i = 0; i < sizeof bits; ++i)
            out[1 + i] = static_cast<char>(bits >> (8 * (sizeof bits - 1 - i)));
        // Goes past the packer straight into its sink; the packer holds nothing back, so the bytes
        // land in sequence with its own.
        sink_.write(out, sizeof out);
    }

    // Declared before packer_, which is constructed over it and keeps a reference to it.
    ByteSink sink_;
    msgpack::packer<ByteSink> packer_;
};

// Raised for input that breaks the format; DecodeMessage and DecodeValue catch it and pass its
// text on as the error.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Mirrors Writer overload by overload and converts nothing silently: a wrong type, count or range
// throws DecodeError. Targets may be half filled by then, which is why the callers drop the result
// on an exception.
class Reader {
public:
    void Read(const msgpack::object& o, bool& v) {
        Expect(o, msgpack::type::BOOLEAN, "bool");
        v = o.via.boolean;
    }
    void Read(const msgpack::object& o, std::int64_t& v) {
        // msgpack-c reports integers from zero up as unsigned, so the upper limit needs a test
        // here, while a negative one already fits.
        if (o.type == msgpack::type::POSITIVE_INTEGER) {
            if (o.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                throw DecodeError("integer out of range");
            v = static_cast<std::int64_t>(o.via.u64);
        } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
            v = o.via.i64;
        } else {
            throw DecodeError("expected an integer");
        }
    }
    void Read(const msgpack::object& o, std::int32_t& v) {
        std::int64_t wide = 0;
        Read(o, wide);
        // Read at full width first, so that 2147483648 is refused instead of wrapping to a
        // negative number.
        if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
            throw DecodeError("integer out of 32-bit range");
        v = static_cast<std::int32_t>(wide);
    }
    void Read(const msgpack::object& o, float& v) {
        // An integer or a float64 is refused here, which is why Writer must not let the packer
        // shorten whole-number floats.
        Expect(o, msgpack::type::FLOAT32, "float32");
        // msgpack-c stores a float32 widened in f64, so this cast only undoes the widening.
        v = static_cast<float>(o.via.f64);
    }
    void Read(const msgpack::object& o, double& v) {
        Expect(o, msgpack::type::FLOAT64, "float64");
        v = o.via.f64;
    }
    void Read(const msgpack::object& o, std::string& v) {
        Expect(o, msgpack::type::STR, "string");
        v.assign(o.via.str.ptr, o.via.str.size);
    }
    void Read(const msgpack::object& o, Vec3& v) {
        const msgpack::object* e = Elements(o, 3, "vec3");
        Read(e[0], v.x);
        Read(e[1], v.y);
        Read(e[2], v.z);
    }
    void Read(const msgpack::object& o, Quat& q) {
        const msgpack::object* e = Elements(o, 4, "quaternion");
        Read(e[0], q.x);
        Read(e[1], q.y);
        Read(e[2], q.z);
        Read(e[3], q.w);
    }
    void Read(const msgpack::object& o, platform::RoomInfo& room) {
        const msgpack::object* e = Elements(o, 6, "room entry");
        std::int32_t count = 0, max = 0;
        Read(e[0], room.name);
        Read(e[1], count);
        Read(e[2], max);
        Read(e[3], room.open);
        Read(e[4], room.visible);
        Read(e[5], room.removedFromList);
        room.playerCount = count;
        room.maxPlayers = max;
    }
    void Read(const msgpack::object& o, NetworkTable& table) {
        Expect(o, msgpack::type::ARRAY, "table");
        // A table inside a value takes a level of its own besides that of the value: a value
        // holding a table holding a value reaches depth 3.
        DepthGuard guard(*this);
        table = NetworkTable();
        for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
            const msgpack::object* pair = Elements(o.via.array.ptr[i], 2, "table entry");
            std::string key;
            Read(pair[0], key);
            if (table.Contains(key)) throw DecodeError("table key \"" + key + "\" twice");
            table.Set(std::move(key), ReadValue(pair[1]));
        }
    }
    void Read(const msgpack::object& o, NetworkValue& value) { value = ReadValue(o); }
    template <class T>
    void Read(const msgpack::object& o, std::optional<T>& v) {
        if (o.type == msgpack::type::NIL) {
            v.reset();
            return;
        }
        T inner{};
        Read(o, inner);
        v = std::move(inner);
    }
    template <class T>
    void Read(const msgpack::object& o, std::vector<T>& values) {
        Expect(o, msgpack::type::ARRAY, "array");
        values.clear();
        // The claimed length can be trusted for the reserve only because SizeGuard has already
        // held it against the message's size.
        values.reserve(o.via.array.size);
        for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
            // Network values are built whole by ReadValue instead of being filled into an empty
            // item.
            if constexpr (std::is_same_v<T, NetworkValue>) {
                values.push_back(ReadValue(o.via.array.ptr[i]));
            } else {
                T item{};
                Read(o.via.array.ptr[i], item);
                values.push_back(std::move(item));
            }
        }
    }
    template <class E>
        requires std::is_enum_v<E>
    void Read(const msgpack::object& o, E& e) {
        std::int32_t raw = 0;
        Read(o, raw);
        // Assumes that the enumerators run from 0 without gaps; a number within the range is not
        // checked further.
        if (raw < 0 || raw > EnumLast<E>::value) throw DecodeError("enumeration value out of range");
        e = static_cast<E>(raw);
    }
    template <class S>
        requires HasFields<S>
    void Read(const msgpack::object& o, S& s) {
        auto fields = s.Fields();
        constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
        ReadFields(Elements(o, count, "record"), fields);
    }
    template <class Tuple>
    void ReadFields(const msgpack::object* elements, Tuple& fields) {
        std::size_t i = 0;
        // The fold is sequenced from left to right, so i++ pairs each field with its own element.
        // The caller must have checked that there are enough elements.
        std::apply([&](auto&... field) { (Read(elements[i++], field), ...); }, fields);
    }

    NetworkValue ReadValue(const msgpack::object& o) {
        using Type = NetworkValue::Type;
        DepthGuard guard(*this);
        const msgpack::object* e = Elements(o, 2, "value");
        std::int32_t tag = 0;
        Read(e[0], tag);
        const msgpack::object& payload = e[1];
        // A tag without a case leaves the switch and reaches the throw below, so an unknown number
        // yields no value.
        switch (static_cast<Type>(tag)) {
            case Type::Bool: return NetworkValue::Bool(Get<bool>(payload));
            case Type::Int32: return NetworkValue::Int32(Get<std::int32_t>(payload));
            case Type::Int64: return NetworkValue::Int64(Get<std::int64_t>(payload));
            case Type::Float32: return NetworkValue::Float32(Get<float>(payload));
            case Type::Float64: return NetworkValue::Float64(Get<double>(payload));
            case Type::String: return NetworkValue::String(Get<std::string>(payload));
            case Type::Array: return NetworkValue::MakeArray(Get<Values>(payload));
            case Type::Table: return NetworkValue::MakeTable(Get<NetworkTable>(payload));
            case Type::Player: return NetworkValue::Player(Get<std::int32_t>(payload));
            case Type::Vec3: return NetworkValue::Vector(Get<Vec3>(payload));
        }
        throw DecodeError("unknown value type " + std::to_string(tag));
    }

    /// The `count` elements of an array, which must have exactly that many.
    static const msgpack::object* Elements(const msgpack::object& o, std::size_t count, const char* what) {
        Expect(o, msgpack::type::ARRAY, what);
        // Exact on purpose: too many elements are refused like too few, and callers may index up
        // to count - 1 without further tests.
        if (o.via.array.size != count)
            throw DecodeError(std::string(what) + " has " + std::to_string(o.via.array.size) + " elements, not " +
                              std::to_string(count));
        return o.via.array.ptr;
    }

private:
    // Counts the nesting for as long as it is in scope, so sibling values do not add up and only
    // values within values do. It bounds the recursion between ReadValue and the table and array
    // overloads.
    struct DepthGuard {
        explicit DepthGuard(Reader& r) : reader(r) {
            if (++reader.depth_ > kMaxValueDepth) throw DecodeError("values nest too deep");
        }
        ~DepthGuard() { --reader.depth_; }
        Reader& reader;
    };

    template <class T>
    T Get(const msgpack::object& o) {
        // Starts from an empty T because the Read overloads fill an existing object.
        T v{};
        Read(o, v);
        return v;
    }
    static void Expect(const msgpack::object& o, msgpack::type::object_type type, const char* what) {
        if (o.type != type) throw DecodeError(std::string("expected ") + what);
    }

    int depth_ = 0;
};

// Counts the elements that array and map headers claim: a well-formed message holds at least one
// byte per element, so a claim beyond the message's length is refused before the unpacker
// allocates room for it.
struct SizeGuard : msgpack::null_visitor {
    explicit SizeGuard(std::size_t limit) : budget(limit) {}
    bool start_array(std::uint32_t elements) {
        // The claims add up over the whole message instead of being judged one header at a time.
        // The five bytes 92 91 01 91 02 claim 2 + 1 + 1 = 4 and pass; dd ff ff ff ff claims
        // 4294967295 in five bytes and fails.
        claimed += elements;
        return claimed <= budget;
    }
    bool start_map(std::uint32_t pairs) {
        // A pair is a key and a value, hence two elements; widening before the multiplication
        // keeps a 64-bit size from wrapping.
        claimed += 2 * static_cast<std::size_t>(pairs);
        return claimed <= budget;
    }
    std::size_t budget;
    std::size_t claimed = 0;
};

/// Unpacks one whole msgpack object from `bytes`, or throws DecodeError.
msgpack::object_handle UnpackChecked(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw DecodeError("empty message");
    if (bytes.size() > kMaxMessageBytes) throw DecodeError("message longer than the limit");
    const char* data = reinterpret_cast<const char*>(bytes.data());
    SizeGuard guard(bytes.size());
    std::size_t end = 0;
    // This pass builds no objects. A false answer from the guard stops it, so an excessive claim
    // and a truncated message get the same error text.
    if (!msgpack::parse(data, bytes.size(), end, guard)) throw DecodeError("not a well-formed msgpack message");
    // The parser is content with one complete object at the front, so anything behind it has to be
    // caught here.
    if (end != bytes.size()) throw DecodeError("bytes left over after the message");
    std::size_t offset = 0;
    const std::size_t n = bytes.size();
    // No array, string or other part can be longer than the message, so n serves for each of those
    // limits. Per level that Reader counts, an array within a value adds two msgpack levels and a
    // table fewer than two, so the last number leaves room for the message's own arrays and for
    // Reader's depth test to act.
    return msgpack::unpack(data, n, offset, nullptr, nullptr, msgpack::unpack_limit(n, n, n, n, n, 3 * kMaxValueDepth + 8));
}

/// A transform update in the bytes the Writer gives it, written straight out: updates are most of
/// what is encoded. Integers take the packer's shortest form, so the bytes are the same.
template <class Sync>
Bytes EncodeTransformUpdate(const Sync& m, int kind) {
    // Put together on the stack and copied out once: one allocation, no capacity check per byte.
    // The longest: three headers, five-byte kind and view, seven five-byte numbers, the flag.
    std::array<std::uint8_t, 49> out;
    std::size_t n = 0;
    const auto byte = [&](std::uint8_t b) { out[n++] = b; };
    const auto big = [&](std::uint32_t v, int size) {
        for (int i = size - 1; i >= 0; --i) out[n++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Picks the shortest msgpack form by range: 100 is the single byte 64, 200 is cc c8, 300 is cd
    // 01 2c, and -33 is d0 df.
    const auto integer = [&](std::int32_t d) {
        const auto raw = static_cast<std::uint32_t>(d);
        if (d < -(1 << 5)) {
            if (d < -(1 << 15)) {
                byte(0xd2);
                big(raw, 4);
            } else if (d < -(1 << 7)) {
                byte(0xd1);
                big(raw, 2);
            } else {
                byte(0xd0);
                big(raw, 1);
            }
        } else if (d < (1 << 7)) {
            // From -32 to 127 the low byte of the two's complement is itself the encoding: -1
            // gives ff, which needs no marker.
            big(raw, 1);
        } else if (d < (1 << 8)) {
            byte(0xcc);
            big(raw, 1);
        } else if (d < (1 << 16)) {
            byte(0xcd);
            big(raw, 2);
        } else {
            byte(0xce);
            big(raw, 4);
        }
    };
    const auto number = [&](float f) {
        byte(0xca);
        big(std::bit_cast<std::uint32_t>(f), 4);
    };
    // An array of five: kind, view, position, rotation and the teleport flag.
    // TransformUpdateReader expects the same sequence, and the fields must stay in the order of
    // Fields(), since the general path may decode these bytes as well.
    byte(0x95);
    integer(kind);
    integer(m.view);
    byte(0x93);
    number(m.position.x);
    number(m.position.y);
    number(m.position.z);
    byte(0x94);
    number(m.rotation.x);
    number(m.rotation.y);
    number(m.rotation.z);
    number(m.rotation.w);
    byte(m.teleport ? 0xc3 : 0xc2);
    return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

template <class Variant>
Bytes EncodeMessage(const Variant& message, int base) {
    Writer writer;
    std::visit(
        [&](const auto& m) {
            auto fields = m.Fields();
            // One element more than there are fields, for the kind number in front.
            writer.Array(1 + std::tuple_size_v<decltype(fields)>);
            writer.Write(static_cast<std::int32_t>(base + static_cast<int>(message.index())));
            writer.WriteFields(fields);
        },
        message);
    return writer.Take();
}

template <class Variant, std::size_t I>
Variant ReadAlternative(Reader& reader, const msgpack::object& root) {
    std::variant_alternative_t<I, Variant> m;
    auto fields = m.Fields();
    constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
    // Checked before any field is read, since ReadFields indexes the elements without looking at
    // their number.
    if (root.via.array.size != 1 + count)
        throw DecodeError("message kind " + std::to_string(I) + " has " + std::to_string(root.via.array.size - 1) +
                          " fields, not " + std::to_string(count));
    // Skips element 0, the kind, which DecodeMessage has already used to choose this alternative.
    reader.ReadFields(root.via.array.ptr + 1, fields);
    return Variant(std::move(m));
}

template <class Variant, std::size_t... I>
Variant ReadKind(Reader& reader, const msgpack::object& root, std::size_t index, std::index_sequence<I...>) {
    using Read = Variant (*)(Reader&, const msgpack::object&);
    // One reader for each alternative, in variant order, so a number known only at run time can
    // select a type fixed at compile time. `index` must be below the number of alternatives, which
    // DecodeMessage makes sure of.
    static constexpr std::array<Read, sizeof...(I)> readers = {&ReadAlternative<Variant, I>...};
    return readers[index](reader, root);
}

template <class Variant>
Decoded<Variant> DecodeMessage(std::span<const std::uint8_t> bytes, int base) {
    Decoded<Variant> result;
    try {
        // The handle owns the unpacked objects that root and the element pointers refer to, so it
        // has to live until the message is built.
        msgpack::object_handle handle = UnpackChecked(bytes);
        const msgpack::object& root = handle.get();
        if (root.type != msgpack::type::ARRAY || root.via.array.size == 0) throw DecodeError("not a message");
        Reader reader;
        std::int32_t kind = 0;
        reader.Read(root.via.array.ptr[0], kind);
        // Kind 3 read with the base 101 gives -98, so a message sent the wrong way fails the range
        // test below.
        const long index = static_cast<long>(kind) - base;
        constexpr std::size_t kinds = std::variant_size_v<Variant>;
        if (index < 0 || index >= static_cast<long>(kinds))
            throw DecodeError("unknown message kind " + std::to_string(kind));
        result.message = ReadKind<Variant>(reader, root, static_cast<std::size_t>(index), std::make_index_sequence<kinds>{});
    } catch (const std::exception& e) {
        result.message.reset();
        result.error = e.what();
    }
    return result;
}

template <class T, class Variant, std::size_t I = 0>
constexpr std::size_t IndexIn() {
    // Stops the recursion with a readable compile error when T is not in the variant.
    static_assert(I < std::variant_size_v<Variant>, "not a message of this direction");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, T>) {
        return I;
    } else {
        return IndexIn<T, Variant, I + 1>();
    }
}

// Transform updates are most of what passes, and every peer in the room decodes each of them,
// so one in the form the Writer gives it is read straight from its bytes. The reader takes only
// what it is sure of, with the general path's outcome: anything else (another encoding, a value
// the general path would refuse or convert, bytes left over) makes it give up, and the general
// path decodes the message or says what is wrong with it.
class TransformUpdateReader {
public:
    // Keeps pointers into the caller's bytes, which must outlive the reader.
    explicit TransformUpdateReader(std::span<const std::uint8_t> bytes)
        : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    template <class Sync>
    std::optional<Sync> Read(int kind) {
        Sync m;
        std::int64_t readKind = 0, view = 0;
        // Every test also moves at_ forward, so their order is the wire order. A failed attempt
        // leaves at_ in the middle, and a reader is therefore good for one Read.
        if (!Header(5) || !Integer(readKind) || readKind != kind || !Integer(view)) return std::nullopt;
        if (view < std::numeric_limits<std::int32_t>::min() || view > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        m.view = static_cast<std::int32_t>(view);
        if (!Header(3) || !Float(m.position.x) || !Float(m.position.y) || !Float(m.position.z)) return std::nullopt;
        if (!Header(4) || !Float(m.rotation.x) || !Float(m.rotation.y) || !Float(m.rotation.z) || !Float(m.rotation.w))
            return std::nullopt;
        // Bytes after the flag make this path give up, so that the general path can report them.
        if (!Boolean(m.teleport) || at_ != end_) return std::nullopt;
        return m;
    }

private:
    bool Byte(std::uint8_t& b) {
        if (at_ == end_) return false;
        b = *at_++;
        return true;
    }
    /// `size` bytes (1, 2 or 4), most significant first, spelled out for each size.
    template <std::size_t size>
    bool BigEndian(std::uint32_t& v) {
        // Compares what is left before touching it; on a shortage at_ stays where it was.
        if (static_cast<std::size_t>(end_ - at_) < size) return false;
        const std::uint8_t* p = at_;
        if constexpr (size == 1) {
            v = p[0];
        } else if constexpr (size == 2) {
            v = (std::uint32_t{p[0]} << 8) | p[1];
        } else {
            static_assert(size == 4);
            v = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        }
        at_ = p + size;
        return true;
    }
    bool Header(std::uint8_t elements) {
        std::uint8_t b = 0;
        // The short array header holds its length in the low four bits, so this works for up to 15
        // elements.
        return Byte(b) && b == (0x90 | elements);
    }
    bool Integer(std::int64_t& v) {
        std::uint8_t b = 0;
        std::uint32_t raw = 0;
        if (!Byte(b)) return false;
        // One-byte integers: 00 to 7f are 0 to 127, and e0 to ff are -32 to -1 once the byte is
        // read as signed.
        if (b <= 0x7f || b >= 0xe0) {
            v = static_cast<std::int8_t>(b);
            return true;
        }
        switch (b) {
            case 0xcc: if (!BigEndian<1>(raw)) return false; v = raw; return true;
            case 0xcd: if (!BigEndian<2>(raw)) return false; v = raw; return true;
            case 0xce: if (!BigEndian<4>(raw)) return false; v = raw; return true;
            // Signed forms are narrowed first so that the sign carries over: d0 df gives -33,
            // where cc df gives 223. The 64-bit forms are left to the general path.
            case 0xd0: if (!BigEndian<1>(raw)) return false; v = static_cast<std::int8_t>(raw); return true;
            case 0xd1: if (!BigEndian<2>(raw)) return false; v = static_cast<std::int16_t>(raw); return true;
            case 0xd2: if (!BigEndian<4>(raw)) return false; v = static_cast<std::int32_t>(raw); return true;
            default: return false;
        }
    }
    /// A float32 that is zero or normal: the general path widens it to a double and back, which
    /// gives the same bits for those (not for every NaN, nor for subnormals where the CPU flushes them).
    bool Float(float& v) {
        std::uint8_t b = 0;
        std::uint32_t bits = 0;
        if (!Byte(b) || b != 0xca || !BigEndian<4>(bits)) return false;
        // The eight bits above the 23-bit fraction; 1.0f has 127 here, while 255 marks infinities
        // and NaNs.
        const std::uint32_t exponent = (bits >> 23) & 0xff;
        if (exponent == 0xff || (exponent == 0 && (bits & 0x7fffff) != 0)) return false;
        v = std::bit_cast<float>(bits);
        return true;
    }
    bool Boolean(bool& v) {
        std::uint8_t b = 0;
        if (!Byte(b) || (b != 0xc2 && b != 0xc3)) return false;
        v = b == 0xc3;
        return true;
    }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

template <class Variant, class Sync>
Decoded<Variant> DecodeWithTransformUpdates(std::span<const std::uint8_t> bytes, int base) {
    constexpr int kind = static_cast<int>(IndexIn<Sync, Variant>());
    // An oversized message skips the shortcut, so the general path refuses it with its usual
    // error.
    if (bytes.size() <= kMaxMessageBytes) {
        // An empty answer says only that the shortcut does not apply, not that the message is bad;
        // the same bytes are then decoded from the start.
        if (auto sync = TransformUpdateReader(bytes).Read<Sync>(base + kind)) {
            Decoded<Variant> result;
            result.message.emplace(std::in_place_type<Sync>, *sync);
            return result;
        }
    }
    return DecodeMessage<Variant>(bytes, base);
}

}  // namespace

Bytes Encode(const UpMessage& message) {
    // Only this alternative has a hand-written encoder; the other kinds go through Writer.
    if (const auto* sync = std::get_if<up::Sync>(&message))
        return EncodeTransformUpdate(*sync, kUpBase + static_cast<int>(IndexIn<up::Sync, UpMessage>()));
    return EncodeMessage(message, kUpBase);
}
Bytes Encode(const DownMessage& message) {
    if (const auto* sync = std::get_if<down::Sync>(&message))
        return EncodeTransformUpdate(*sync, kDownBase + static_cast<int>(IndexIn<down::Sync, DownMessage>()));
    return EncodeMessage(message, kDownBase);
}
Decoded<UpMessage> DecodeUp(std::span<const std::uint8_t> bytes) {
    return DecodeWithTransformUpdates<UpMessage, up::Sync>(bytes, kUpBase);
}
Decoded<DownMessage> DecodeDown(std::span<const std::uint8_t> bytes) {
    return DecodeWithTransformUpdates<DownMessage, down::Sync>(bytes, kDownBase);
}

// A lone value has no kind number in front, so its bytes are for DecodeValue and not for the
// message decoders.
Bytes EncodeValue(const NetworkValue& value) {
    Writer writer;
    writer.Write(value);
    return writer.Take();
}

Decoded<NetworkValue> DecodeValue(std::span<const std::uint8_t> bytes) {
    Decoded<NetworkValue> result;
    try {
        msgpack::object_handle handle = UnpackChecked(bytes);
        Reader reader;
        result.message = reader.ReadValue(handle.get());
    } catch (const std::exception& e) {
        // Drops whatever was there, so a failure leaves an error and no message.
        result.message.reset();
        result.error = e.what();
    }
    return result;
}

}  // namespace net
