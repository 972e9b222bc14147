#pragma once
// Readable names of C++ types, for objects named after their component and for log lines.

#include <string>
#include <typeinfo>

namespace platform {

/// The type's name with its namespaces, e.g. "start::MasterManager".
std::string FullTypeName(const std::type_info& type);
/// The type's name without namespaces or template arguments' scopes, e.g. "MasterManager".
std::string SimpleTypeName(const std::type_info& type);

template <class T>
std::string FullTypeName() {
    return FullTypeName(typeid(T));
}
template <class T>
std::string SimpleTypeName() {
    return SimpleTypeName(typeid(T));
}

}  // namespace platform
