// Dialog presentation: the three transitions, modality and dismissal.

#include "widgets/dialog_overlay.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

class TestDialogOverlay : public QObject {
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
    void barrierBlocksThePageBelow();
};

void TestDialogOverlay::transitions_data()
{
    QTest::addColumn<DialogTransition>("transition");
    QTest::addColumn<int>("duration");
    QTest::addColumn<bool>("dismissible");
    QTest::newRow("slide down") << DialogTransition::SlideDown << 200 << true;
    QTest::newRow("ssh dialogs") << DialogTransition::SlideDownFast << 100 << true;
    QTest::newRow("bulletin") << DialogTransition::ScaleFade << 300 << false;
}

void TestDialogOverlay::transitions()
{
    QFETCH(DialogTransition, transition);
    QFETCH(int, duration);
    QFETCH(bool, dismissible);
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    DialogOverlay* overlay = DialogOverlay::open(&window, content, transition, dismissible);
    QPointer<DialogOverlay> guard(overlay);
    auto* animation = overlay->findChild<QVariantAnimation*>();
    QVERIFY(animation);
    QCOMPARE(animation->duration(), duration);
    if (transition == DialogTransition::ScaleFade) {
        QVERIFY(!content->isVisible()); // its picture grows in its place first
    } else {
        QCOMPARE(content->y(), (600 - 200) / 2 - 200);
        QCOMPARE(qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect())->opacity(), 0.0);
    }
    QTRY_VERIFY(content->isVisible() && !content->graphicsEffect());
    QCOMPARE(content->geometry(), QRect(250, 200, 300, 200));

    QSignalSpy finished(overlay, &DialogOverlay::finished);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    if (!dismissible) {
        QTest::qWait(20);
        QVERIFY(guard);
        QCOMPARE(finished.count(), 0);
        overlay->closeDialog();
    }
    QCOMPARE(finished.count(), 1);
    QTRY_VERIFY(!guard);
}

void TestDialogOverlay::barrierBlocksThePageBelow()
{
    QWidget window;
    window.resize(800, 600);
    auto* below = new QPushButton(QStringLiteral("below"), &window);
    below->setGeometry(0, 0, 800, 100);
    window.show();
    int clicks = 0;
    connect(below, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    auto* content = new QWidget;
    auto* first = new QPushButton(QStringLiteral("first"), content);
    auto* second = new QPushButton(QStringLiteral("second"), content);
    second->move(0, 40);
    content->resize(200, 100);
    DialogOverlay* overlay = DialogOverlay::open(below, content);
    QTRY_VERIFY(first->hasFocus());
    // Tab goes round the dialog's own controls, never to the page below.
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Tab);
    QVERIFY(first->hasFocus());
    QCOMPARE(overlay->parentWidget(), &window); // over the whole window, whichever widget opened it
    QCOMPARE(window.childAt(QPoint(400, 50)), overlay);
    window.resize(1000, 700); // follows the window
    QCOMPARE(overlay->geometry(), QRect(0, 0, 1000, 700));
    DialogOverlay::closeDialogOf(content);
    QTRY_VERIFY(!window.findChild<DialogOverlay*>());
    QCOMPARE(clicks, 0);
}

QTEST_MAIN(TestDialogOverlay)
#include "test_dialog_overlay.moc"
