// The date picker: the tool's date range, a chosen date, and none when cancelled or dismissed.

#include "fakes/gui_find.h"
#include "widgets/dialog_overlay.h"
#include "widgets/select_date.h"

#include <QCalendarWidget>
#include <QTest>
#include <qcoro/qcorotask.h>

class TestSelectDate : public QObject {
    Q_OBJECT
private slots:
    void offersOnlyTheToolsRange();
    void givesTheChosenDate();
    void cancelOrDismissGivesNone();
};

void TestSelectDate::offersOnlyTheToolsRange()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto task = util::selectDate(QDate(2010, 1, 1), &window);
    auto* calendar = window.findChild<QCalendarWidget*>();
    QVERIFY(calendar);
    QCOMPARE(calendar->minimumDate(), QDate(2015, 8, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2101, 1, 1));
    calendar->setSelectedDate(QDate(2200, 5, 5));
    QCOMPARE(calendar->selectedDate(), QDate(2101, 1, 1));
    gui_find::click(gui_find::button(&window, QStringLiteral("OK")));
    QCOMPARE(QCoro::waitFor(task), std::optional<QDate>(QDate(2101, 1, 1)));
}

void TestSelectDate::givesTheChosenDate()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto task = util::selectDate(QDate(2024, 5, 1), &window);
    auto* calendar = window.findChild<QCalendarWidget*>();
    QCOMPARE(calendar->selectedDate(), QDate(2024, 5, 1));
    calendar->setSelectedDate(QDate(2024, 5, 17));
    gui_find::click(gui_find::button(&window, QStringLiteral("OK")));
    QCOMPARE(QCoro::waitFor(task), std::optional<QDate>(QDate(2024, 5, 17)));
    QTRY_VERIFY(!window.findChild<DialogOverlay*>());
}

void TestSelectDate::cancelOrDismissGivesNone()
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto cancelled = util::selectDate(QDate(2024, 5, 1), &window);
    gui_find::click(gui_find::button(&window, QStringLiteral("CANCEL")));
    QCOMPARE(QCoro::waitFor(cancelled), std::optional<QDate>());

    QTRY_VERIFY(!window.findChild<DialogOverlay*>());
    auto dismissed = util::selectDate(QDate(2024, 5, 1), &window);
    QTest::mouseClick(window.findChild<DialogOverlay*>(), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(QCoro::waitFor(dismissed), std::optional<QDate>());

    // The window going away while the picker is open ends it too.
    auto* doomed = new QWidget;
    doomed->resize(400, 400);
    doomed->show();
    auto orphaned = util::selectDate(QDate(2024, 5, 1), doomed);
    delete doomed;
    QCOMPARE(QCoro::waitFor(orphaned), std::optional<QDate>());
}

QTEST_MAIN(TestSelectDate)
#include "test_select_date.moc"
