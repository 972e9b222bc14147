#pragma once
// The wire form of messages and values: msgpack. A message is an array [kind, fields...] with its
// fields in their NET_FIELDS order; a value is [type, payload], so every value keeps its type
// (an int32 that fits in a byte still reads back as an int32, a float32 as a float32).
// A table is an array of [key, value] pairs, in its order.
//
// Decoding never trusts the bytes: sizes are checked against what the buffer can hold before
// anything is allocated, nesting is bounded, and anything malformed gives an error text
// instead of a message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/Message.h"

namespace net {

using Bytes = std::vector<std::uint8_t>;

/// Messages longer than this are refused unread (bytes).
constexpr std::size_t kMaxMessageBytes = 1 << 20;
/// Values nest at most this deep (arrays and tables in arrays and tables).
constexpr int kMaxValueDepth = 32;

template <class Message>
struct Decoded {
    std::optional<Message> message;
    /// Why the bytes are not a message, when message is empty.
    std::string error;
};

Bytes Encode(const UpMessage& message);
Bytes Encode(const DownMessage& message);
Decoded<UpMessage> DecodeUp(std::span<const std::uint8_t> bytes);
Decoded<DownMessage> DecodeDown(std::span<const std::uint8_t> bytes);

/// One value alone, in the same form it has inside messages.
Bytes EncodeValue(const NetworkValue& value);
Decoded<NetworkValue> DecodeValue(std::span<const std::uint8_t> bytes);

}  // namespace net
