/*
 * Builds the value lists that match events carry, reads single values back out of such lists, and
 * composes notice texts around a player's name. Builders and readers agree on position and type
 * alone, so a changed order or type in a builder must be matched wherever that list is read.
 */
#include "match/MatchEvents.h"

namespace match {

using platform::NetworkValue;

namespace payload {
std::vector<NetworkValue> StartGame(std::int32_t firstEnemy, std::int32_t secondEnemy) {
    return {NetworkValue::Int32(firstEnemy), NetworkValue::Int32(secondEnemy)};
}
std::vector<NetworkValue> Text(const std::string& text) { return {NetworkValue::String(text)}; }
std::vector<NetworkValue> Release() { return {NetworkValue::Int32(1)}; }
std::vector<NetworkValue> GameOver(std::int32_t winningSide) { return {NetworkValue::Int32(winningSide)}; }

std::optional<std::int32_t> Int32At(const std::vector<NetworkValue>& values, std::size_t index) {
    // The bounds test comes first, so index 1 of a one-value list gives nothing instead of reading
    // past its end.
    if (index >= values.size() || !values[index].Is(NetworkValue::Type::Int32)) return std::nullopt;
    return values[index].AsInt32();
}

std::optional<std::string> StringAt(const std::vector<NetworkValue>& values, std::size_t index) {
    if (index >= values.size() || !values[index].Is(NetworkValue::Type::String)) return std::nullopt;
    return values[index].AsString();
}
}  // namespace payload

namespace texts {
std::string Captured(const std::string& name) { return "<color=#FF0000>" + name + kCapturedMarker; }
std::string PickedUp(const std::string& name, const std::string& colourWord, bool isKey) {
    return "<color=#FF0000>" + name + kPickedUpMarker + colourWord + (isKey ? " key" : " item");
}
}  // namespace texts

}  // namespace match
