#pragma once

#include <QObject>

class QEvent;

// An application-wide event filter (install it on the application object) that sends each wheel event to
// the widget under the pointer, whether or not it has the focus, and drops the event when the pointer is over
// none of the program's windows. An event already addressed to the widget under the pointer, or travelling up
// from it to its parents, passes normally. Events for windows rather than widgets pass untouched.
class TWheelRouter : public QObject {
    Q_OBJECT
public:
    explicit TWheelRouter(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool rerouting_ = false;
};
