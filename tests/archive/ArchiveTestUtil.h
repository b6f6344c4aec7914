#pragma once

#include "archive/BSAUnit.h"
#include "archive/FileError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small helpers for the archive tests.
namespace ArchiveTest {

// ASCII text as UTF-16.
inline std::u16string U(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}
// A stored internal path: the text and its final U+0000.
inline std::u16string Stored(std::string_view ascii) {
    return U(ascii) + u'\0';
}

// Little-endian 32-bit integers, for hand-made archives.
inline std::vector<std::uint8_t> Ints(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t v : values) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k) {
            bytes.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
        }
    }
    return bytes;
}

inline void Append(std::vector<std::uint8_t>& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The text of the EFileError that f raises, or "" when it raises none.
template <typename F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const EFileError& e) {
        return e.what();
    }
    return {};
}

} // namespace ArchiveTest
