#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>
#include <utility>

// Owns a POSIX file descriptor and closes it on every path out of a scope.
class TUniqueFd {
public:
    explicit TUniqueFd(int fd) : fd_(fd) {}
    ~TUniqueFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;

    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    // Closes now and answers the errno of a failed close, or 0.
    int Close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }
    // Writes all count bytes, retrying after signals. Answers 0, or the errno of the failed write (EIO for a
    // write that makes no progress).
    int WriteAll(const void* data, std::size_t count) const {
        const auto* bytes = static_cast<const unsigned char*>(data);
        while (count > 0) {
            const ssize_t written = ::write(fd_, bytes, count);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return written < 0 ? errno : EIO;
            }
            bytes += written;
            count -= static_cast<std::size_t>(written);
        }
        return 0;
    }

private:
    int fd_;
};
