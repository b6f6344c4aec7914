#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Bounds-checked little- and big-endian reads from a byte span. Callers check Has() first; the getters
// answer 0 past the end rather than reading out of bounds.
namespace Bytes {

inline bool Has(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t count) {
    return offset <= bytes.size() && count <= bytes.size() - offset;
}

inline std::uint8_t U8(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : std::uint8_t{0};
}

inline std::uint16_t LE16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (!Has(bytes, offset, 2)) {
        return 0;
    }
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t LE32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (!Has(bytes, offset, 4)) {
        return 0;
    }
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::uint16_t BE16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (!Has(bytes, offset, 2)) {
        return 0;
    }
    return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

inline std::uint32_t BE32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (!Has(bytes, offset, 4)) {
        return 0;
    }
    return (static_cast<std::uint32_t>(bytes[offset]) << 24) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 8) |
           static_cast<std::uint32_t>(bytes[offset + 3]);
}

inline bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t offset, const char* text,
                       std::size_t count) {
    if (!Has(bytes, offset, count)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[offset + i] != static_cast<std::uint8_t>(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace Bytes
