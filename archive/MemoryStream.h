#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A growable byte buffer with a position, the in-memory stream that extraction fills and the preview
// and thumbnails read.
class TMemoryStream {
public:
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    std::size_t Position() const { return position_; }
    void SetPosition(std::size_t position) {
        position_ = position < bytes_.size() ? position : bytes_.size();
    }

    // Size 0, position 0.
    void Clear();
    // Resizes to size bytes (new bytes are zero); the position is kept within the new size. Raises
    // "Out of memory while expanding memory stream" when the buffer cannot grow.
    void SetSize(std::size_t size);
    // Mutable access for readers that fill the buffer in place after SetSize.
    std::uint8_t* MutableData() { return bytes_.data(); }

    // Writes at the position, growing as needed, and moves the position past the written bytes.
    void Write(std::span<const std::uint8_t> bytes);
    // Reads up to out.size() bytes from the position; answers how many were read.
    std::size_t Read(std::span<std::uint8_t> out);

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};
