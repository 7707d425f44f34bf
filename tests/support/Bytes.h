// Binary data built by hand in the tests (resource files, icon images,
// resource directories): little-endian words and double words appended to a
// byte string, as the platform's formats store them.
#pragma once

#include "win32/Windows.h"

#include <vector>

namespace quarrow::test {

using Bytes = std::vector<BYTE>;

inline void put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<BYTE>(v & 0xFF));
    b.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}

inline void put32(Bytes& b, DWORD v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

} // namespace quarrow::test
