#pragma once
// Bit-for-bit equality of plain values (floats, vectors, quaternions, Bullet's vectors): a fast
// path must give exactly what the plain form gives, the sign of a zero and a NaN's payload
// included, which == cannot tell.

#include <cstring>
#include <type_traits>

namespace testsupport {

template <class T>
bool SameBits(const T& a, const T& b) {
    static_assert(std::is_standard_layout_v<T>, "compares the bytes of plain values");
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace testsupport
