/*
 * Turns C++ type information into readable names through the C++ ABI demangler; SimpleTypeName
 * shortens what FullTypeName returns.
 */
#include "platform/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform {

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer releases it with free. On
    // failure the raw type.name() is returned instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string SimpleTypeName(const std::type_info& type) {
    std::string full = FullTypeName(type);
    // Cut the namespaces of the outermost name only: "a::B<c::D>" gives "B<c::D>".
    std::size_t depth = 0, cut = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        char c = full[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') cut = i + 2;
    }
    // For "start::MasterManager" the cut is 7, which leaves "MasterManager"; without "::" it stays
    // 0.
    return full.substr(cut);
}

}  // namespace platform
