#include "platform/BareFileName.h"

std::optional<QString> BareFileName(const QString& caption) {
    const qsizetype terminator = caption.indexOf(QChar(u'\0'));
    QString name = terminator >= 0 ? caption.left(terminator) : caption;
    name.replace(QChar(u'/'), QChar(u'_'));
    if (name.isEmpty() || name == u"." || name == u"..") {
        return std::nullopt;
    }
    return name;
}
