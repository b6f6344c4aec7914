#include "platform/WheelRouter.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <memory>

namespace {

// Counts the wheel events it gets; accepts them unless told to ignore them.
class TWheelCounter : public QWidget {
public:
    using QWidget::QWidget;
    int Count = 0;
    QPoint LastPos;
    bool Accepts = true;

protected:
    void wheelEvent(QWheelEvent* event) override {
        ++Count;
        LastPos = event->position().toPoint();
        event->setAccepted(Accepts);
    }
};

} // namespace

class TestWheelRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void routes_data();
    void routes();
    void ignoredEventTravelsUpOnce();

private:
    void SendWheel(QWidget* receiver, QPoint global);

    std::unique_ptr<TWheelCounter> window_;
    TWheelCounter* left_ = nullptr;
    TWheelCounter* right_ = nullptr;
    std::unique_ptr<TWheelRouter> router_;
};

void TestWheelRouter::init() {
    window_ = std::make_unique<TWheelCounter>();
    window_->setGeometry(100, 100, 300, 100);
    left_ = new TWheelCounter(window_.get());
    left_->setGeometry(0, 0, 150, 100);
    right_ = new TWheelCounter(window_.get());
    right_->setGeometry(150, 0, 150, 100);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    router_ = std::make_unique<TWheelRouter>();
    qApp->installEventFilter(router_.get());
}

void TestWheelRouter::cleanup() {
    router_.reset();
    window_.reset();
}

void TestWheelRouter::SendWheel(QWidget* receiver, QPoint global) {
    QWheelEvent event(receiver->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(receiver, &event);
}

void TestWheelRouter::routes_data() {
    QTest::addColumn<bool>("toLeft"); // the receiver, as the focus would choose it
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("leftCount");
    QTest::addColumn<int>("rightCount");
    QTest::newRow("over another widget") << true << QPoint(320, 150) << 0 << 1;
    QTest::newRow("over the receiver") << true << QPoint(120, 150) << 1 << 0;
    QTest::newRow("back the other way") << false << QPoint(120, 150) << 1 << 0;
    QTest::newRow("outside every window") << true << QPoint(700, 500) << 0 << 0;
}

void TestWheelRouter::routes() {
    QFETCH(bool, toLeft);
    QFETCH(QPoint, pointer);
    QFETCH(int, leftCount);
    QFETCH(int, rightCount);
    SendWheel(toLeft ? left_ : right_, pointer);
    QCOMPARE(left_->Count, leftCount);
    QCOMPARE(right_->Count, rightCount);
    QCOMPARE(window_->Count, 0);
    if (rightCount == 1) {
        QCOMPARE(right_->LastPos, right_->mapFromGlobal(pointer)); // position in the new receiver's terms
    }
}

void TestWheelRouter::ignoredEventTravelsUpOnce() {
    // The widget under the pointer ignores the wheel: its parent gets it once, nobody gets it twice.
    right_->Accepts = false;
    window_->Accepts = false;
    SendWheel(left_, QPoint(320, 150));
    QCOMPARE(right_->Count, 1);
    QCOMPARE(window_->Count, 1);
    QCOMPARE(left_->Count, 0);
}

QTEST_MAIN(TestWheelRouter)
#include "tst_WheelRouter.moc"
