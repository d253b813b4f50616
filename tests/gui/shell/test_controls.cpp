// The painted controls: colours of the current step or choice, sizes, and access by their text;
// a text that acts as a button, and the choices an assistive tool makes as a click does.

#include "widgets/buttons.h"
#include "widgets/choice_buttons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"
#include "widgets/text_button.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <functional>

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

// Builds one of ours and Qt's own of the same kind in `window`.
using ChoicePair = std::function<std::pair<QAbstractButton*, QAbstractButton*>(QWidget* window)>;

} // namespace

Q_DECLARE_METATYPE(ChoicePair)

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void stepTilesShowOnlyTheCurrentStep_data();
    void stepTilesShowOnlyTheCurrentStep();
    void innerTilesShowTheCurrentValue();
    void sizesAreFixed();
    void pressActionAndNameWorkForEveryControl();
    void textButtonPressesOnceEveryWay_data();
    void textButtonPressesOnceEveryWay();
    void textButtonNamedByALabel();
    void choicesToggleAsAClickOnce_data();
    void choicesToggleAsAClickOnce();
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

void TestControls::textButtonPressesOnceEveryWay_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a name") << QStringLiteral("media 02");
    // A '&' in an outside text is a character: no shortcut, and the name keeps it.
    QTest::newRow("an ampersand") << QStringLiteral("R&D && more");
    QTest::newRow("longer than shown") << QStringLiteral("x").repeated(shown_text::kShownChars + 50);
}

// A text made a button: a button named by its text to assistive tools, whose press, a mouse
// click, Space and Enter each press it once (a held Enter too), sized as the label it stands for.
void TestControls::textButtonPressesOnceEveryWay()
{
    QFETCH(QString, text);
    int taps = 0;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* button = new TextButton(
        text, [&taps] { ++taps; }, &window);
    row->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString shown = shown_text::bounded(text);
    QCOMPARE(button->text(), shown);
    QVERIFY(button->shortcut().isEmpty());
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), shown);
    QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(taps, 1); // a press is an animated click
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(taps, 2);
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(taps, 3);
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(taps, 4);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(taps, 5);
    QTest::keyEvent(QTest::Press, button, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(button, &held);
    QCOMPARE(taps, 6);
    QTest::qWait(150);
    QCOMPARE(taps, 6);

    // As a label of that text and font asks.
    QLabel label(shown);
    label.setTextFormat(Qt::PlainText);
    label.setFont(button->font());
    QCOMPARE(button->sizeHint(), label.sizeHint());
}

// A text that stands for a value (a field's, under its label): named by the label, the text its
// description, both following it.
void TestControls::textButtonNamedByALabel()
{
    TextButton field(QStringLiteral("01-01-2026"), {});
    field.setName(QStringLiteral("Bắt đầu"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Bắt đầu"));
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("01-01-2026"));
    field.setText(QStringLiteral("15-03-2026"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Bắt đầu"));
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("15-03-2026"));
}

void TestControls::choicesToggleAsAClickOnce_data()
{
    // Ours and Qt's own of the same kind, side by side in one window.
    QTest::addColumn<ChoicePair>("make");
    QTest::addColumn<bool>("checkedBefore");
    const auto radios = [](bool checked) {
        return ChoicePair([checked](QWidget* window) -> std::pair<QAbstractButton*, QAbstractButton*> {
            auto* ours = new ChoiceRadioButton(QStringLiteral("Morvan"), window);
            auto* other = new ChoiceRadioButton(QStringLiteral("Quilla"), window);
            auto* group = new QButtonGroup(window);
            group->addButton(ours, 2);
            group->addButton(other, 1);
            (checked ? ours : other)->setChecked(true);
            // Qt's pair apart, so that each pair is exclusive on its own.
            auto* apart = new QWidget(window);
            new QHBoxLayout(apart);
            auto* qts = new QRadioButton(QStringLiteral("Morvan"), apart);
            auto* qtsOther = new QRadioButton(QStringLiteral("Quilla"), apart);
            apart->layout()->addWidget(qts);
            apart->layout()->addWidget(qtsOther);
            (checked ? qts : qtsOther)->setChecked(true);
            return { ours, qts };
        });
    };
    QTest::newRow("radio") << radios(false) << false;
    QTest::newRow("radio chosen") << radios(true) << true;
    const auto box = [](bool checked) {
        return ChoicePair([checked](QWidget* window) -> std::pair<QAbstractButton*, QAbstractButton*> {
            auto* ours = new ChoiceCheckBox(QStringLiteral("Monitoring"), window);
            auto* qts = new QCheckBox(QStringLiteral("Monitoring"), window);
            ours->setChecked(checked);
            qts->setChecked(checked);
            return { ours, qts };
        });
    };
    QTest::newRow("check box") << box(false) << false;
    QTest::newRow("check box ticked") << box(true) << true;
    QTest::newRow("chip") << ChoicePair([](QWidget* window) -> std::pair<QAbstractButton*, QAbstractButton*> {
        auto* qts = new QPushButton(QStringLiteral("Theo lịch"), window);
        qts->setCheckable(true);
        return { new ChoicePushButton(QStringLiteral("Theo lịch"), window), qts };
    }) << false;
}

// A choice's "Toggle" clicks it once, leaving it as a click leaves it; what assistive tools see of
// it is otherwise what Qt's own shows; one set by the program clicks nothing.
void TestControls::choicesToggleAsAClickOnce()
{
    QFETCH(ChoicePair, make);
    QFETCH(bool, checkedBefore);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    const auto [ours, qts] = make(&window);
    column->addWidget(ours);
    column->addWidget(qts->parentWidget() == &window ? qts : qts->parentWidget());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* mine = QAccessible::queryAccessibleInterface(ours);
    QAccessibleInterface* theirs = QAccessible::queryAccessibleInterface(qts);
    const auto same = [&] {
        QCOMPARE(mine->role(), theirs->role());
        QCOMPARE(mine->text(QAccessible::Name), theirs->text(QAccessible::Name));
        QCOMPARE(mine->state().checkable, theirs->state().checkable);
        QCOMPARE(mine->state().checked, theirs->state().checked);
        QCOMPARE(mine->actionInterface()->actionNames(), theirs->actionInterface()->actionNames());
        QCOMPARE(mine->rect().size(), theirs->rect().size());
    };
    same();
    QVERIFY(mine->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    // What a mouse click does to Qt's own, the tool's toggle does to ours.
    QSignalSpy clicks(ours, &QAbstractButton::clicked);
    QTest::mouseClick(qts, Qt::LeftButton, {}, QPoint(6, qts->height() / 2));
    mine->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(ours->isChecked(), qts->isChecked());
    QCOMPARE(ours->isChecked(), ours->autoExclusive() ? true : !checkedBefore);
    same();

    ours->setChecked(!ours->isChecked());
    qts->setChecked(!qts->isChecked());
    QCOMPARE(clicks.size(), 1);

    // A disabled one offers no toggle, as Qt's.
    ours->setEnabled(false);
    qts->setEnabled(false);
    same();
    mine->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(clicks.size(), 1);
}

QTEST_MAIN(TestControls)
#include "test_controls.moc"
