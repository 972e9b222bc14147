#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "net/Codec.h"

namespace {

using net::Bytes;
using platform::NetworkTable;
using platform::NetworkValue;
using Type = NetworkValue::Type;

struct ValueCase {
    const char* name;
    NetworkValue value;
};

TEST(Codec, EveryValueTypeComesBackWithItsType) {
    NetworkTable nested{{"z", NetworkValue::Int32(1)}, {"a", NetworkValue::Float32(0.5f)}, {"m", NetworkValue::Bool(false)}};
    const std::vector<ValueCase> cases = {
        {"true", NetworkValue::Bool(true)},
        {"small int32", NetworkValue::Int32(7)},
        {"int32 min", NetworkValue::Int32(std::numeric_limits<std::int32_t>::min())},
        {"int32 max", NetworkValue::Int32(std::numeric_limits<std::int32_t>::max())},
        {"small int64", NetworkValue::Int64(7)},
        {"int64 min", NetworkValue::Int64(std::numeric_limits<std::int64_t>::min())},
        {"float32", NetworkValue::Float32(23.1f)},
        {"float64", NetworkValue::Float64(23.1)},
        {"whole float64", NetworkValue::Float64(3.0)},
        {"empty string", NetworkValue::String("")},
        {"utf-8 string", NetworkValue::String("<color=#FF0000>Zoë</color> has picked up Blue key")},
        {"player", NetworkValue::Player(3)},
        {"vec3", NetworkValue::Vector({4.0f, -0.25f, 9.5f})},
        {"empty array", NetworkValue::MakeArray({})},
        {"mixed array", NetworkValue::MakeArray({NetworkValue::Int32(2), NetworkValue::Int32(898), NetworkValue::String("x"),
                                                 NetworkValue::MakeArray({NetworkValue::Int64(1)})})},
        {"table keeps its order", NetworkValue::MakeTable(nested)},
    };
    for (const auto& c : cases) {
        auto decoded = net::DecodeValue(net::EncodeValue(c.value));
        ASSERT_TRUE(decoded.message) << c.name << ": " << decoded.error;
        EXPECT_EQ(decoded.message->GetType(), c.value.GetType()) << c.name;
        EXPECT_EQ(*decoded.message, c.value) << c.name;
    }
    // Order, not just content: the keys come back as they were set.
    auto table = net::DecodeValue(net::EncodeValue(NetworkValue::MakeTable(nested))).message->AsTable();
    std::vector<std::string> keys;
    for (const auto& [key, value] : table) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
    NetworkTable removed = nested;
    EXPECT_TRUE(removed.Remove("a"));
    EXPECT_FALSE(removed.Remove("a")) << "gone already";
    EXPECT_EQ(removed, (NetworkTable{{"z", NetworkValue::Int32(1)}, {"m", NetworkValue::Bool(false)}}));
    // The comparison the round trips rely on tells another value or another key order apart.
    NetworkTable changed = nested;
    changed.Set("a", NetworkValue::Float32(0.25f));
    EXPECT_NE(NetworkValue::MakeTable(changed), NetworkValue::MakeTable(nested));
    EXPECT_NE((NetworkTable{{"a", NetworkValue::Int32(1)}, {"z", NetworkValue::Int32(1)}}),
              (NetworkTable{{"z", NetworkValue::Int32(1)}, {"a", NetworkValue::Int32(1)}}));
    // The one place a narrow type could widen: a float32 read back is not a double.
    EXPECT_THROW((void)net::DecodeValue(net::EncodeValue(NetworkValue::Float32(0.1f))).message->AsFloat64(),
                 platform::NetworkValueError);
}

TEST(Codec, MessagesRoundTripFieldByField) {
    net::down::JoinedRoom joined;
    joined.created = true;
    joined.name = "room-1";
    joined.localActor = 2;
    joined.master = 1;
    joined.maxPlayers = 8;
    joined.visible = false;
    joined.properties = {{"TimeToStart", NetworkValue::Float32(30)}, {"st", NetworkValue::Float64(23.1)}};
    joined.players = {{1, "ann####12", 0}, {2, "bob####7", 2}};
    joined.scene = 1;
    auto decoded = net::DecodeDown(net::Encode(net::DownMessage(joined)));
    ASSERT_TRUE(decoded.message) << decoded.error;
    auto& back = std::get<net::down::JoinedRoom>(*decoded.message);
    EXPECT_TRUE(back.created);
    EXPECT_EQ(back.name, "room-1");
    EXPECT_EQ(back.localActor, 2);
    EXPECT_FALSE(back.visible);
    EXPECT_EQ(back.properties, joined.properties);
    EXPECT_EQ(back.players, joined.players);
    EXPECT_EQ(back.scene, 1);

    net::up::CreateRoom create;
    create.name = std::nullopt;
    create.maxPlayers = 8;
    create.expectedUsers = {"u1"};
    create.properties = {{"enemySpeed", NetworkValue::Float32(6)}};
    auto up = net::DecodeUp(net::Encode(net::UpMessage(create)));
    ASSERT_TRUE(up.message) << up.error;
    auto& c = std::get<net::up::CreateRoom>(*up.message);
    EXPECT_FALSE(c.name.has_value());
    EXPECT_EQ(c.maxPlayers, 8);
    EXPECT_EQ(c.expectedUsers, create.expectedUsers);
    EXPECT_EQ(c.properties, create.properties);
    // Every kind re-encodes to the same bytes, so no field is lost on the way.
    net::down::RoomList list{{{"r", 3, 8, true, true, false}, {"s", 0, 4, false, true, true}}};
    Bytes bytes = net::Encode(net::DownMessage(list));
    EXPECT_EQ(net::Encode(*net::DecodeDown(bytes).message), bytes);
}

// Transform updates, the bulk of the traffic, come back bit for bit both ways, whatever their
// numbers; in any other form than the usual one they are read as carefully as any message.
TEST(Codec, TransformUpdatesComeBackBitForBit) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<net::down::Sync> cases = {
        {1001, {1.734613f, 0.0321962f, -24.013298f}, {0, 0.7071068f, 0, 0.7071068f}, false},
        {0, {-0.0f, 0.0f, 1e-38f}, {-0.0f, 0, 0, -1}, true},
        {127, {3.4e38f, -3.4e38f, 0.1f}, {0.5f, -0.5f, 0.5f, -0.5f}, false},
        {128, {1, 2, 3}, {0, 0, 0, 1}, true},
        {255, {1, 2, 3}, {0, 0, 0, 1}, false},
        {256, {1, 2, 3}, {0, 0, 0, 1}, false},
        {65535, {1, 2, 3}, {0, 0, 0, 1}, false},
        {65536, {1, 2, 3}, {0, 0, 0, 1}, false},
        {std::numeric_limits<std::int32_t>::max(), {1, 2, 3}, {0, 0, 0, 1}, false},
        {-1, {1, 2, 3}, {0, 0, 0, 1}, false},
        {-32, {1, 2, 3}, {0, 0, 0, 1}, false},
        {-33, {1, 2, 3}, {0, 0, 0, 1}, false},
        {-100, {1, 2, 3}, {0, 0, 0, 1}, false},
        {-128, {1, 2, 3}, {0, 0, 0, 1}, false},
        {-129, {1, 2, 3}, {0, 0, 0, 1}, false},
        {-32768, {1, 2, 3}, {0, 0, 0, 1}, false},
        {-32769, {1, 2, 3}, {0, 0, 0, 1}, false},
        {-40000, {1, 2, 3}, {0, 0, 0, 1}, false},
        {std::numeric_limits<std::int32_t>::min(), {1, 2, 3}, {0, 0, 0, 1}, false},
        {9002, {tiny, -tiny, inf}, {-inf, 0, 0, 1}, false},
    };
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    const auto same = [&](const auto& back, const net::down::Sync& sent) {
        EXPECT_EQ(back.view, sent.view);
        const float got[] = {back.position.x, back.position.y, back.position.z,
                             back.rotation.x, back.rotation.y, back.rotation.z, back.rotation.w};
        const float want[] = {sent.position.x, sent.position.y, sent.position.z,
                              sent.rotation.x, sent.rotation.y, sent.rotation.z, sent.rotation.w};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(bits(got[i]), bits(want[i])) << "number " << i;
        EXPECT_EQ(back.teleport, sent.teleport);
    };
    // What the general encoder writes for one value, without the value's type in front.
    const auto general = [](const NetworkValue& v) {
        const Bytes b = net::EncodeValue(v);
        return Bytes(b.begin() + 2, b.end());
    };
    for (const auto& sent : cases) {
        SCOPED_TRACE(sent.view);
        // The same bytes as every other message's encoder would give: [kind, view, [x y z], [x y z w], teleport],
        // kinds 15 up and 117 down.
        for (auto [kind, bytes] : {std::pair{15, net::Encode(net::UpMessage(net::up::Sync{sent.view, sent.position,
                                                                                             sent.rotation, sent.teleport}))},
                                   std::pair{117, net::Encode(net::DownMessage(sent))}}) {
            Bytes expected = {0x95};
            const auto add = [&](const Bytes& b) { expected.insert(expected.end(), b.begin(), b.end()); };
            add(general(NetworkValue::Int32(kind)));
            add(general(NetworkValue::Int32(sent.view)));
            expected.push_back(0x93);
            for (float f : {sent.position.x, sent.position.y, sent.position.z}) add(general(NetworkValue::Float32(f)));
            expected.push_back(0x94);
            for (float f : {sent.rotation.x, sent.rotation.y, sent.rotation.z, sent.rotation.w})
                add(general(NetworkValue::Float32(f)));
            add(general(NetworkValue::Bool(sent.teleport)));
            EXPECT_EQ(bytes, expected) << "kind " << kind;
        }
        auto down = net::DecodeDown(net::Encode(net::DownMessage(sent)));
        ASSERT_TRUE(down.message) << down.error;
        same(std::get<net::down::Sync>(*down.message), sent);
        const net::up::Sync upward{sent.view, sent.position, sent.rotation, sent.teleport};
        auto up = net::DecodeUp(net::Encode(net::UpMessage(upward)));
        ASSERT_TRUE(up.message) << up.error;
        same(std::get<net::up::Sync>(*up.message), sent);
    }
    auto withNan = net::DecodeDown(net::Encode(net::DownMessage(net::down::Sync{5, {nan, 0, 0}, {0, 0, 0, 1}, false})));
    ASSERT_TRUE(withNan.message) << withNan.error;
    EXPECT_TRUE(std::isnan(std::get<net::down::Sync>(*withNan.message).position.x));

    // The same update in other forms: the numbers widened, the view out of range, one more byte,
    // the flag as a number. Byte 2 starts the view (a 16-bit one here), byte 5 the position.
    const Bytes usual = net::Encode(net::DownMessage(net::down::Sync{1001, {1, 2, 3}, {0, 0, 0, 1}, true}));
    ASSERT_EQ(usual[2], 0xcd);
    ASSERT_EQ(usual[5], 0x93);
    Bytes widened = usual;
    widened[6] = 0xcb;  // a float64 marker where a float32 stands, with four more bytes
    widened.insert(widened.begin() + 11, {0, 0, 0, 0});
    Bytes outOfRange = usual;
    outOfRange[2] = 0xce;  // an unsigned 32-bit view of 2^31 + 1001
    outOfRange.insert(outOfRange.begin() + 3, {0x80, 0x00});
    Bytes trailing = usual;
    trailing.push_back(0xc0);
    Bytes numberFlag = usual;
    numberFlag.back() = 0x01;
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, Bytes>>{
             {"widened", widened}, {"out of range", outOfRange}, {"trailing", trailing}, {"number flag", numberFlag}}) {
        auto decoded = net::DecodeDown(bytes);
        EXPECT_FALSE(decoded.message) << name;
        EXPECT_FALSE(decoded.error.empty()) << name;
    }
    // A view given as a signed 8-bit number is still that view.
    Bytes signedView = net::Encode(net::DownMessage(net::down::Sync{7, {1, 2, 3}, {0, 0, 0, 1}, false}));
    ASSERT_EQ(signedView[2], 0x07);
    signedView[2] = 0xd0;
    signedView.insert(signedView.begin() + 3, 0x07);
    auto decoded = net::DecodeDown(signedView);
    ASSERT_TRUE(decoded.message) << decoded.error;
    EXPECT_EQ(std::get<net::down::Sync>(*decoded.message).view, 7);
}

struct BadBytes {
    const char* name;
    Bytes bytes;
};

TEST(Codec, BadBytesGiveAnErrorNotAMessage) {
    Bytes valid = net::Encode(net::UpMessage(net::up::RaiseEvent{1, {NetworkValue::String("hi")}, {}}));
    Bytes truncated(valid.begin(), valid.end() - 2);
    Bytes trailing = valid;
    trailing.push_back(0xc0);
    Bytes downward = net::Encode(net::DownMessage(net::down::LeftRoom{}));
    // An array header claiming four billion elements in five bytes.
    Bytes hugeClaim = {0xdd, 0xff, 0xff, 0xff, 0xff};
    // A value nested deeper than the limit: [6, [[6, [[6, ...]]]]].
    Bytes deep;
    for (int i = 0; i < 40; ++i) {
        deep.insert(deep.end(), {0x92, 0x06, 0x91});
    }
    deep.insert(deep.end(), {0x92, 0x01, 0x07});
    // A table with one key twice: "b" written over with "a".
    Bytes twiceKeyed = net::EncodeValue(
        NetworkValue::MakeTable({{"a", NetworkValue::Int32(1)}, {"b", NetworkValue::Int32(2)}}));
    std::replace(twiceKeyed.begin(), twiceKeyed.end(), std::uint8_t{'b'}, std::uint8_t{'a'});
    // Event receivers one past the last there is (MasterClient, the last byte).
    Bytes receivers = net::Encode(net::UpMessage(net::up::RaiseEvent{1, {}, platform::EventReceivers::MasterClient}));
    ASSERT_EQ(receivers.back(), 0x02);
    receivers.back() = 0x03;
    Bytes wrongType = net::Encode(net::UpMessage(net::up::LoadScene{1}));
    wrongType[2] = 0xa1;  // the scene index as a one-character string
    wrongType.push_back('x');

    const std::vector<BadBytes> cases = {
        {"empty", {}},
        {"not msgpack", {0xc1, 0x00}},
        {"truncated", truncated},
        {"trailing bytes", trailing},
        {"a host message sent upwards", downward},
        {"a huge size claim", hugeClaim},
        {"a field of the wrong type", wrongType},
        {"kind out of range", {0x91, 0x7f}},
        {"an enumeration value out of range", receivers},
    };
    for (const auto& c : cases) {
        auto decoded = net::DecodeUp(c.bytes);
        EXPECT_FALSE(decoded.message) << c.name;
        EXPECT_FALSE(decoded.error.empty()) << c.name;
    }
    auto tooDeep = net::DecodeValue(deep);
    EXPECT_FALSE(tooDeep.message);
    EXPECT_FALSE(net::DecodeValue(twiceKeyed).message) << "a table key twice";
}

}  // namespace
