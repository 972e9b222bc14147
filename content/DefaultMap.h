#pragma once
// The default map, built into the program from content/maps/default.json so that a match runs
// without any file beside the binary.

#include <string_view>

namespace content {

/// The text of the default map file, as it was when the program was built.
std::string_view DefaultMapJson();

}  // namespace content
