#include "platform/WheelRouter.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QWheelEvent>
#include <QWidget>

TWheelRouter::TWheelRouter(QObject* parent) : QObject(parent) {}

bool TWheelRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || rerouting_ || !watched->isWidgetType()) {
        return false;
    }
    auto* receiver = static_cast<QWidget*>(watched);
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    const QPointF globalPos = wheel->globalPosition();
    QWidget* target = QApplication::widgetAt(globalPos.toPoint());
    if (target == nullptr) {
        return true;
    }
    if (target == receiver || receiver->isAncestorOf(target)) {
        return false;
    }

    // Deliver a copy to the target and, while it is ignored, to its parents up to the window, as the
    // application does with the wheel events it receives from the system.
    const QScopedValueRollback<bool> guard(rerouting_, true);
    for (QWidget* widget = target; widget != nullptr; widget = widget->parentWidget()) {
        QWheelEvent copy(widget->mapFromGlobal(globalPos), globalPos, wheel->pixelDelta(),
                         wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                         wheel->inverted(), wheel->source(), wheel->pointingDevice());
        copy.setTimestamp(wheel->timestamp());
        QApplication::sendEvent(widget, &copy);
        if (copy.isAccepted() || widget->isWindow()) {
            break;
        }
    }
    return true;
}
