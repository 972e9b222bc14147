/*
 * Checks a typed name in a fixed order: encoding and typed length, cut to the stored length,
 * minimum length, forbidden pattern. The counting and cutting helpers tell characters apart only
 * by their lead bytes, so they rely on IsValidUtf8 having passed first.
 */
#include "start/PlayerName.h"

namespace start {

namespace {
// Continuation bytes have the bit form 10xxxxxx; the mask keeps the top two bits.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t value;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            // The mask strips the length marker and leaves the payload bits. For C3 A9 the value
            // starts as 3, and the loop below makes it (3 << 6) | 0x29 = 0xE9.
            value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            value = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (!IsContinuation(next)) return false;
            value = (value << 6) | (next & 0x3F);
        }
        // Indexed by sequence length, so the first two slots are fillers. C0 AF decodes to 0x2F,
        // below the 0x80 a two-byte form must reach, and is refused as overlong.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::size_t CountCharacters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if (!IsContinuation(static_cast<unsigned char>(c))) ++count;
    return count;
}

std::string_view FirstCharacters(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
        // This is the lead byte of the first character too many, so the cut keeps all bytes of the
        // one before.
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

NameCheck CheckName(std::string_view typed, const std::regex& forbidden) {
    // Text that is not a name never reaches the pattern.
    if (!IsValidUtf8(typed) || CountCharacters(typed) > kMaxTypedNameCharacters) return {NameVerdict::NotAllowed, {}};
    std::string stored(FirstCharacters(typed, kStoredNameCharacters));
    if (CountCharacters(stored) < kMinNameCharacters) return {NameVerdict::TooShort, {}};
    if (std::regex_search(stored, forbidden)) return {NameVerdict::NotAllowed, {}};
    return {NameVerdict::Accepted, std::move(stored)};
}

}  // namespace start
