#include "archive/FileError.h"

#include <cstring>

namespace FileErrors {

namespace {
std::string SystemReason(int errnoValue) {
    char buffer[256];
    // The GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* text = strerror_r(errnoValue, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string();
}
} // namespace

std::string CannotOpen(const std::string& path, int errnoValue) {
    return "Cannot open file \"" + path + "\". " + SystemReason(errnoValue);
}

std::string CannotCreate(const std::string& path, int errnoValue) {
    return "Cannot create file \"" + path + "\". " + SystemReason(errnoValue);
}

void Raise(const std::string& message) {
    throw EFileError(message);
}

} // namespace FileErrors
