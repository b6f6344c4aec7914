#include "ui/ElideLabel.h"

#include <QPainter>
#include <QStyle>

TElideLabel::TElideLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void TElideLabel::SetText(const QString& text) {
    setText(text);
    setToolTip(text);
}

void TElideLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                          foregroundRole());
}
