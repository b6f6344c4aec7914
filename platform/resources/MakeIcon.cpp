// Draws the program's icon: a wooden archive chest with a bound lid and a label plate, on a transparent
// square. Usage: tolvane_make_icon <out.png> [size]; the tree keeps the 256x256 result as Tolvane.png.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);

    const QColor outline(0x3a, 0x22, 0x10);
    painter.setPen(QPen(outline, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // Body.
    QLinearGradient body(0, 110, 0, 232);
    body.setColorAt(0, QColor(0xc8, 0x84, 0x3c));
    body.setColorAt(1, QColor(0x8a, 0x52, 0x1f));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(24, 108, 208, 124), 14, 14);

    // Lid, slightly wider, rounded on top.
    QLinearGradient lid(0, 28, 0, 108);
    lid.setColorAt(0, QColor(0xe0, 0xa0, 0x58));
    lid.setColorAt(1, QColor(0xa8, 0x68, 0x2a));
    painter.setBrush(lid);
    QPainterPath lidPath;
    lidPath.moveTo(16, 112);
    lidPath.lineTo(16, 72);
    lidPath.cubicTo(16, 32, 240, 32, 240, 72);
    lidPath.lineTo(240, 112);
    lidPath.closeSubpath();
    painter.drawPath(lidPath);

    // Metal bands over lid and body.
    painter.setBrush(QColor(0x5b, 0x62, 0x6b));
    painter.setPen(QPen(QColor(0x2b, 0x2f, 0x35), 5));
    for (const qreal x : {48.0, 188.0}) {
        painter.drawRect(QRectF(x, 44, 20, 186));
    }

    // Lock plate with a keyhole.
    painter.setBrush(QColor(0xf2, 0xc9, 0x4c));
    painter.setPen(QPen(outline, 6));
    painter.drawRoundedRect(QRectF(104, 92, 48, 56), 8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(outline);
    painter.drawEllipse(QPointF(128, 112), 8, 8);
    painter.drawRect(QRectF(124, 114, 8, 20));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvane_make_icon <out.png> [size]\n");
        return 2;
    }
    const int size = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 256;
    if (size < 16 || size > 1024 || !DrawIcon(size).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
