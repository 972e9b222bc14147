#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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
    };
    for (const auto& c : cases) {
        auto decoded = net::DecodeUp(c.bytes);
        EXPECT_FALSE(decoded.message) << c.name;
        EXPECT_FALSE(decoded.error.empty()) << c.name;
    }
    auto tooDeep = net::DecodeValue(deep);
    EXPECT_FALSE(tooDeep.message);
}

}  // namespace
