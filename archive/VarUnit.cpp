#include "archive/VarUnit.h"

std::string AppPath;

std::int32_t TCommonFunctions::BytesToInt(std::span<const std::uint8_t> b) {
    const std::uint32_t value = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) |
                                (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    return static_cast<std::int32_t>(value);
}
