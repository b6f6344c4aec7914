#pragma once

#include <cstdint>
#include <span>
#include <string>

// Widths of the header fields. Only the first three are set; FilesCountSize and LastOffsetSize are the
// byte counts read for the file count and the hash-table offset.
struct TBSAConst {
    std::int32_t VersionSize = 0;
    std::int32_t FilesCountSize = 0;
    std::int32_t LastOffsetSize = 0;
    std::int32_t FileSize = 0;
    std::int32_t FilePointerSize = 0;
    std::int32_t FileNamePointerSize = 0;
};

// Absolute offsets of the archive's sections, computed from the file count N and the hash-table offset H.
// Kept in 64 bits so that a lying header cannot wrap them around.
struct TOffsetHeaderData {
    std::int64_t Header = 0;     // 0
    std::int64_t FileData2 = 0;  // 12: file records
    std::int64_t NamesData3 = 0; // 12 + 8N: name offsets
    std::int64_t NamesList4 = 0; // 12 + 12N: name block
    std::int64_t HashTable5 = 0; // H + 12
    std::int64_t Blob6 = 0;      // H + 12 + 8N: data section
};

class TCommonFunctions {
public:
    // The first four bytes of b as a little-endian signed 32-bit integer.
    static std::int32_t BytesToInt(std::span<const std::uint8_t> b);
};

inline constexpr TCommonFunctions FCom{};

// The program's folder (or its per-user data folder when that is not writable), UTF-8, with a trailing '/'.
// Set once at start-up by the application.
extern std::string AppPath;
