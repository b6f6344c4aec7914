#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Small POSIX file helpers whose failures carry the system's reason, for the messages of EFileError.
namespace PlatformFiles {

// Replaces the file at path with bytes: the bytes go to a temporary file beside it, which is then renamed
// over it, so a failure leaves the old content whole. A symbolic link at path is followed and its target
// replaced. An existing file keeps its permission bits; a new one gets 0644. Raises EFileError
// "Cannot create file "<path>". <reason>".
void WriteFileReplacing(const QString& path, QByteArrayView bytes);

// Creates a new file at path (never following or replacing anything there) holding bytes, mode 0666 less
// the umask.
// Raises EFileError "Cannot create file "<path>". <reason>".
void WriteNewFile(const QString& path, QByteArrayView bytes);

// The whole content of the file at path, or nothing when there is no such file. Raises EFileError
// "Cannot open file "<path>". <reason>" when it exists but cannot be read.
std::optional<QByteArray> ReadFileIfExists(const QString& path);

} // namespace PlatformFiles
