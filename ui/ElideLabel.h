#pragma once

#include <QLabel>

// A one-line plain-text label that keeps its whole text but draws it shortened in the middle ("...") when
// the room it is given is too small; the whole text is its tool tip.
class TElideLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElideLabel(QWidget* parent = nullptr);

    void SetText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};
