#pragma once

#include <cerrno>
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

private:
    int fd_;
};
