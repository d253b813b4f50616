// The message toast: one at a time, slide then fade, transparent to the mouse, readable as a label.

#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

class TestToast : public QObject {
    Q_OBJECT
private slots:
    void newToastReplacesTheOldAtOnce();
    void slidesDownThenFadesAndGoes();
    void letsClicksThrough();
    void longTextsShowTheirStart_data();
    void longTextsShowTheirStart();
};

void TestToast::newToastReplacesTheOldAtOnce()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* inner = new QWidget(&window); // any widget of the window can show one
    util::toastSlideFromRight(inner, QStringLiteral("fail first"));
    util::toastSlideFromRight(inner, QStringLiteral("thêm thiết bị lỗi second"));
    Toast* toast = Toast::current(&window);
    QVERIFY(toast);
    QCOMPARE(toast->text(), QStringLiteral("thêm thiết bị lỗi second"));
    QCOMPARE(toast->accessibleName(), toast->text());
    int visible = 0;
    for (auto* t : window.findChildren<Toast*>())
        visible += t->isVisible() ? 1 : 0;
    QCOMPARE(visible, 1);
    QTRY_COMPARE(window.findChildren<Toast*>().size(), 1);
}

void TestToast::slidesDownThenFadesAndGoes()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QElapsedTimer clock;
    clock.start();
    Toast* toast = Toast::show(&window, QStringLiteral("notice"));
    const int startY = toast->y();
    QVERIFY(startY < 0 || startY < toast->height()); // starts one box height above its place
    QVERIFY(toast->width() <= 800 - 100);
    QCOMPARE(toast->x(), (800 - toast->width()) / 2);
    QTest::qWait(1100);
    const int restY = toast->y();
    QCOMPARE(restY, int((600 - toast->height()) * 0.05));
    QCOMPARE(restY - startY, toast->height());
    QTRY_VERIFY_WITH_TIMEOUT(!Toast::current(&window), 3000);
    QVERIFY(clock.elapsed() >= 1900);
}

void TestToast::letsClicksThrough()
{
    QWidget window;
    window.resize(800, 600);
    auto* button = new QPushButton(QStringLiteral("under"), &window);
    button->setGeometry(0, 0, 800, 200);
    window.show();
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    Toast* toast = Toast::show(&window, QStringLiteral("over the button"));
    QTest::qWait(1050);
    QVERIFY(toast->isVisible());
    const QPoint middle = toast->geometry().center();
    QCOMPARE(window.childAt(middle), button);
    QTest::mouseClick(button, Qt::LeftButton, {}, middle);
    QCOMPARE(clicks, 1);
}

// A message of any length shows its start, up to the bound of every outside text, and "…"; the
// accessible name is what it shows. Half a surrogate pair is never shown. A long one takes the
// window's width, so that it fits.
void TestToast::longTextsShowTheirStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("kept"); // -1: shown whole
    const qsizetype bound = shown_text::kShownChars;
    const QString body = QStringLiteral("fail Đà Nẵng 500 ").repeated(int(bound / 17 + 1));
    QTest::newRow("short") << QStringLiteral("fail {\"error\":\"busy\"} 500") << qsizetype(-1);
    QTest::newRow("at the bound") << body.left(bound) << qsizetype(-1);
    QTest::newRow("one past it") << body.left(bound + 1) << bound;
    QTest::newRow("a reply's body of 8 MiB") << body.repeated(8 * 1024 * 1024 / int(body.size())) << bound;
    // An emoji whose first half is the last character the bound keeps goes whole.
    const QString pair = body.left(bound - 1) + QStringLiteral("😀") + body;
    QTest::newRow("a pair across the bound") << pair << bound - 1;
    QTest::newRow("a pair within it") << QStringLiteral("😀") + pair << bound;
}

void TestToast::longTextsShowTheirStart()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, kept);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    Toast* toast = Toast::show(&window, text);
    const QString shown = kept < 0 ? text : text.left(kept) + QStringLiteral("…");
    QCOMPARE(toast->text(), shown);
    QCOMPARE(toast->accessibleName(), shown);
    // However long the message, what it shows fits in the window.
    QVERIFY(toast->width() <= 1280 - 100);
    QVERIFY(toast->height() <= 800);
}

QTEST_MAIN(TestToast)
#include "test_toast.moc"
