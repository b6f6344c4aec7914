#pragma once

#include <QCheckBox>
#include <QMouseEvent>

// A check box that reports a mouse-button release over it after the box has handled it, so a left-button
// release has already toggled the mark. Keyboard toggles report nothing.
class TMouseUpCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

Q_SIGNALS:
    void MouseUp();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QCheckBox::mouseReleaseEvent(event);
        Q_EMIT MouseUp();
    }
};
