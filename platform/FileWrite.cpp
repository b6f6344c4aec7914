#include "platform/FileWrite.h"

#include "archive/FileError.h"
#include "archive/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace PlatformFiles {

namespace {

// Unlinks a temporary file unless the rename has taken it over.
class TTempName {
public:
    explicit TTempName(QByteArray name) : name_(std::move(name)) {}
    ~TTempName() {
        if (!name_.isEmpty()) {
            ::unlink(name_.constData());
        }
    }
    TTempName(const TTempName&) = delete;
    TTempName& operator=(const TTempName&) = delete;
    void Release() { name_.clear(); }

private:
    QByteArray name_;
};

[[noreturn]] void RaiseCreate(const QString& path, int errnoValue) {
    FileErrors::Raise(FileErrors::CannotCreate(path.toStdString(), errnoValue));
}

// Answers 0 or the errno of the failed write.
int WriteAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace

void WriteFileReplacing(const QString& path, QByteArrayView bytes) {
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty()) {
            target = resolved;
        }
    }
    const QByteArray nativeTarget = QFile::encodeName(target);
    mode_t mode = 0644;
    struct stat existing {};
    if (::stat(nativeTarget.constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 07777;
    }

    QByteArray tempName = nativeTarget + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        RaiseCreate(path, errno);
    }
    TUniqueFd file(fd);
    TTempName temp(tempName);
    int error = WriteAll(file.Get(), bytes);
    if (error == 0 && ::fchmod(file.Get(), mode) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(file.Get()) != 0) {
        error = errno;
    }
    const int closeError = file.Close();
    if (error == 0) {
        error = closeError;
    }
    if (error == 0 && ::rename(tempName.constData(), nativeTarget.constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        RaiseCreate(path, error);
    }
    temp.Release();
}

void WriteNewFile(const QString& path, QByteArrayView bytes) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        RaiseCreate(path, errno);
    }
    TUniqueFd file(fd);
    TTempName partial(native);
    int error = WriteAll(file.Get(), bytes);
    const int closeError = file.Close();
    if (error == 0) {
        error = closeError;
    }
    if (error != 0) {
        RaiseCreate(path, error);
    }
    partial.Release();
}

std::optional<QByteArray> ReadFileIfExists(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        FileErrors::Raise(FileErrors::CannotOpen(path.toStdString(), errno));
    }
    TUniqueFd file(fd);
    QByteArray content;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            FileErrors::Raise(FileErrors::CannotOpen(path.toStdString(), errno));
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<qsizetype>(got));
    }
    return content;
}

} // namespace PlatformFiles
