/*
 * Walks the text once from left to right, copying plain characters and swallowing known tags. A
 * stack holds the colour of every open color tag, so that a closing tag can bring back the colour
 * around it.
 */
#include "app/RichText.h"

#include <cctype>
#include <optional>
#include <vector>

namespace app {

namespace {
struct Rgb {
    int r, g, b;
};

// Takes a '#' and exactly six hex digits in either case; any other value gives nullopt. #FF8000
// becomes 255, 128, 0.
std::optional<Rgb> ParseHexColour(std::string_view value) {
    if (value.size() != 7 || value[0] != '#') return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        int v = 0;
        for (char c : value.substr(1 + 2 * i, 2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        channels[i] = v;
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

std::string Escape(const std::optional<Rgb>& colour) {
    // Code 39 sets the terminal's default text colour and leaves its other attributes as they are.
    if (!colour) return "\x1b[39m";
    return "\x1b[38;2;" + std::to_string(colour->r) + ";" + std::to_string(colour->g) + ";" +
           std::to_string(colour->b) + "m";
}
}  // namespace

std::string RichTextForTerminal(std::string_view text, bool colour) {
    std::string out;
    std::vector<std::optional<Rgb>> stack;
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f) {
            // Names come from other players: a control character could drive the terminal.
            ++i;
            continue;
        }
        if (text[i] != '<') {
            out += text[i++];
            continue;
        }
        const std::size_t close = text.find('>', i);
        if (close == std::string_view::npos) {
            out += text[i++];
            continue;
        }
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        // Names match exactly, case included: "<B>" stays in the text, its '<' copied and the rest
        // scanned as plain characters.
        const bool knownTag = tag.starts_with("color=") || tag == "/color" || tag == "b" || tag == "/b" ||
                              tag == "i" || tag == "/i" || tag.starts_with("size=") || tag == "/size";
        if (!knownTag) {
            // Not markup, just a '<' in the text.
            out += text[i++];
            continue;
        }
        if (colour && tag.starts_with("color=")) {
            auto rgb = ParseHexColour(tag.substr(6));
            // An unreadable colour is pushed as well, so that its closing tag pops its own entry
            // and not the one around it.
            stack.push_back(rgb);
            out += Escape(rgb);
        } else if (colour && tag == "/color" && !stack.empty()) {
            stack.pop_back();
            out += Escape(stack.empty() ? std::nullopt : stack.back());
        }
        i = close + 1;
    }
    // A tag left open would otherwise tint whatever the terminal prints next.
    if (colour && !stack.empty()) out += Escape(std::nullopt);
    return out;
}

}  // namespace app
