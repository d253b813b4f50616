// The painted controls: colours of the current step or choice, sizes, and access by their text.

#include "widgets/buttons.h"
#include "widgets/palette_colors.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

using namespace palette_colors;

namespace {

QColor at(QWidget* widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

// Close enough: antialiasing and the text may shade a pixel slightly.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void stepTilesShowOnlyTheCurrentStep_data();
    void stepTilesShowOnlyTheCurrentStep();
    void innerTilesShowTheCurrentValue();
    void sizesAreFixed();
    void pressActionAndNameWorkForEveryControl();
};

void TestControls::stepTilesShowOnlyTheCurrentStep_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<bool>>("highlighted"); // tiles numbered 1, 3, 4
    QTest::newRow("step 1") << 1 << QList<bool> { true, false, false };
    QTest::newRow("step 3") << 3 << QList<bool> { false, true, false };
    QTest::newRow("step 2 matches none") << 2 << QList<bool> { false, false, false };
}

void TestControls::stepTilesShowOnlyTheCurrentStep()
{
    QFETCH(int, current);
    QFETCH(QList<bool>, highlighted);
    const QList<int> numbers { 1, 3, 4 };
    for (int i = 0; i < numbers.size(); ++i) {
        ButtonStep step(QStringLiteral("Bước %1").arg(numbers[i]), QStringLiteral("kiểm tra\nthẻ nhớ"), {},
            current, numbers[i]);
        const bool on = highlighted[i];
        QCOMPARE(step.isCurrent(), on);
        // Header corner away from the title, body corner away from the text.
        QVERIFY2(near(at(&step, QPoint(6, 6)), on ? green : blueGrey), qPrintable(step.text()));
        QVERIFY2(near(at(&step, QPoint(6, 100)), on ? green : white), qPrintable(step.text()));
    }
}

void TestControls::innerTilesShowTheCurrentValue()
{
    ButtonStepInner chosen(QStringLiteral("SIM 1"), {}, 2, 2);
    ButtonStepInner other(QStringLiteral("SIM 2"), {}, 2, 3);
    QVERIFY(near(at(&chosen, QPoint(5, 5)), green));
    QVERIFY(near(at(&other, QPoint(5, 5)), white));
    other.setCurrentValue(3);
    QVERIFY(near(at(&other, QPoint(5, 5)), green));
}

void TestControls::sizesAreFixed()
{
    ButtonStep step(QStringLiteral("Bước 1"), QString(), {}, 0, 1);
    ButtonStepInner inner(QStringLiteral("x"), {}, 0, 1);
    ButtonAction action(QStringLiteral("OK"), green, 40, 100, {});
    ButtonActionCustom tile(QStringLiteral("v3"), white, black, {}, 120, 18);
    QCOMPARE(step.size(), QSize(110, 111));
    QCOMPARE(inner.size(), QSize(70, 80));
    QCOMPARE(action.size(), QSize(100, 40));
    QCOMPARE(tile.cardRect().size(), QSize(120, 120));
    QVERIFY(near(at(&action, QPoint(50, 3)), green));
}

void TestControls::pressActionAndNameWorkForEveryControl()
{
    int taps = 0;
    auto tap = [&taps] { ++taps; };
    std::vector<std::unique_ptr<TileButton>> controls;
    controls.push_back(std::make_unique<ButtonAction>(QStringLiteral("chọn file"), blue, 40, 100, tap));
    controls.push_back(
        std::make_unique<ButtonActionCustom>(QStringLiteral("htn\nbrask"), white, black, tap, 120, 18));
    controls.push_back(
        std::make_unique<ButtonStep>(QStringLiteral("Bước 4"), QStringLiteral("in tem"), tap, 4, 4));
    controls.push_back(std::make_unique<ButtonStepInner>(QStringLiteral("LAN"), tap, 0, 1));
    int expected = 0;
    for (auto& control : controls) {
        control->show();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control.get());
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), control->text());
        QVERIFY(accessible->actionInterface());
        QVERIFY(
            accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ++expected;
        QTRY_COMPARE(taps, expected); // a press is an animated click
        QTest::mouseClick(control.get(), Qt::LeftButton, {}, control->rect().center());
        QCOMPARE(taps, ++expected);
    }
}

QTEST_MAIN(TestControls)
#include "test_controls.moc"
