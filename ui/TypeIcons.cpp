#include "ui/TypeIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage Blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A rounded tile in colour with a white letter: the look of the image types.
QImage LetterTile(int size, const QColor& colour, const QString& text, int pixelSize) {
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(150), 1));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    return image;
}

// A grey wire-frame cube: the look of meshes.
QImage Cube16() {
    QImage image = Blank(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF front[] = {{1.5, 5.5}, {10.5, 5.5}, {10.5, 14.5}, {1.5, 14.5}};
    const QPointF top[] = {{1.5, 5.5}, {5.5, 1.5}, {14.5, 1.5}, {10.5, 5.5}};
    const QPointF side[] = {{10.5, 5.5}, {14.5, 1.5}, {14.5, 10.5}, {10.5, 14.5}};
    painter.setPen(QPen(QColor(60, 60, 70), 1));
    painter.setBrush(QColor(170, 175, 185));
    painter.drawPolygon(front, 4);
    painter.setBrush(QColor(215, 218, 225));
    painter.drawPolygon(top, 4);
    painter.setBrush(QColor(130, 135, 145));
    painter.drawPolygon(side, 4);
    return image;
}

} // namespace

namespace TypeIcons {

QImage Small(TSmallIcon icon) {
    switch (icon) {
    case Dds16:
        return LetterTile(16, QColor(40, 100, 200), QStringLiteral("D"), 11);
    case Tga16:
        return LetterTile(16, QColor(30, 150, 70), QStringLiteral("T"), 11);
    case Jpg16:
        return LetterTile(16, QColor(225, 120, 20), QStringLiteral("J"), 11);
    case Bmp16:
        return LetterTile(16, QColor(140, 60, 170), QStringLiteral("B"), 11);
    case Nif16:
    case SmallIconCount:
        break;
    }
    return Cube16();
}

QImage Dds32() {
    QImage image = LetterTile(32, QColor(40, 100, 200), QString(), 1);
    QPainter painter(&image);
    // A checker band for the texture, the type's name below it.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 6; ++column) {
            const QColor cell = (row + column) % 2 ? QColor(255, 255, 255, 220) : QColor(120, 170, 240);
            painter.fillRect(QRect(4 + column * 4, 4 + row * 4, 4, 4), cell);
        }
    }
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 14, 32, 16), Qt::AlignCenter, QStringLiteral("DDS"));
    return image;
}

QImage Placeholder(int size) {
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = size / 8.0;
    const double left = margin, top = margin / 2, right = size - margin, bottom = size - margin / 2;
    const double fold = size / 4.0;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.setBrush(QColor(236, 236, 236));
    painter.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    painter.setBrush(QColor(205, 205, 205));
    painter.drawPath(corner);
    return image;
}

} // namespace TypeIcons
