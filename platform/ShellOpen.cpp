#include "platform/ShellOpen.h"

#include "platform/BareFileName.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

void TXdgShellOpener::OpenWithAssociatedProgram(const QString& filePath) {
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{filePath});
}

std::optional<QString> PrepareTempCopy(const QString& appPath, const QString& caption) {
    const std::optional<QString> name = BareFileName(caption);
    if (!name) {
        return std::nullopt;
    }
    const QString folder = appPath + QStringLiteral("Temp/");
    QDir().mkpath(folder);
    const QString path = folder + *name;

    const QByteArray native = QFile::encodeName(path);
    struct stat existing {};
    if (::lstat(native.constData(), &existing) == 0 &&
        (S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode))) {
        ::unlink(native.constData());
    }
    return path;
}
