#pragma once

#include <QImage>
#include <QWidget>

// A picture drawn at its natural size from the top-left corner, one image pixel per screen pixel, cut off
// at the widget's edges, with no scroll bars. Alpha is blended over the background behind the widget.
class TPreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewImage(QWidget* parent = nullptr);

    const QImage& Picture() const { return picture_; }
    void SetPicture(QImage picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
