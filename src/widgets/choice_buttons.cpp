/*
 * Gives the choice buttons their own accessible interface, so that an assistive tool's toggle
 * arrives as a click. Constructing a button runs installInterface, which registers choiceInterface
 * with Qt; when Qt later asks for an object's interface, that factory answers for the three choice
 * classes with a ChoiceAccessible. The interface holds no state of its own and reads the button
 * afresh at each query.
 */
#include "widgets/choice_buttons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStyle>

namespace {

// A button's text as it reads: "&x" shows x, "&&" shows '&'.
QString withoutMnemonic(const QString& text)
{
    QString read;
    read.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after an '&' is taken as it is, so "Save && &Exit" reads "Save & Exit". An
        // '&' at the very end has nothing to mark and is kept; the length check also stops the
        // index from running past the text.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        read += text.at(i);
    }
    return read;
}

// What Qt's interface of a radio button or a check box tells assistive tools, except that its
// "Toggle" is a click.
class ChoiceAccessible : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton* button)
        : QAccessibleWidget(button)
    {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QAccessible::Role role() const override
    {
        // Exclusiveness, not the class, tells a radio button from a check box, so a checkable push
        // button that is not auto-exclusive is announced as a check box. actionNames() builds on
        // this role.
        if (!button()->isCheckable())
            return QAccessible::Button;
        return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const QAbstractButton* b = button();
        state.checkable = b->isCheckable();
        if (b->isChecked())
            state.checked = true;
        else if (auto* box = qobject_cast<const QCheckBox*>(b);
                 box && box->checkState() == Qt::PartiallyChecked)
            state.checkStateMixed = true;
        if (b->isDown())
            state.pressed = true;
        if (auto* push = qobject_cast<const QPushButton*>(b); push && push->isDefault())
            state.defaultButton = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text;
        if (kind == QAccessible::Name) {
            // A name set explicitly wins over the button's own text. Whatever is still empty after
            // both branches, and each other kind of text, is left to Qt's answer.
            text = widget()->accessibleName();
            if (text.isEmpty())
                text = withoutMnemonic(button()->text());
        } else if (kind == QAccessible::Accelerator) {
            text = QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        }
        return text.isEmpty() ? QAccessibleWidget::text(kind) : text;
    }

    // The part a click reaches: a radio's or a check box's indicator and its text, a push button
    // whole.
    QRect rect() const override
    {
        const QAbstractButton* b = button();
        if (!b->isVisible())
            return QRect();
        QStyleOptionButton option;
        QStyle::SubElement element;
        if (auto* radio = qobject_cast<const ChoiceRadioButton*>(b)) {
            // The option comes from the button itself, since initStyleOption is protected and
            // cannot be called from here.
            option = radio->styleOption();
            element = QStyle::SE_RadioButtonClickRect;
        } else if (auto* box = qobject_cast<const ChoiceCheckBox*>(b)) {
            option = box->styleOption();
            element = QStyle::SE_CheckBoxClickRect;
        } else {
            return QAccessibleWidget::rect();
        }
        // The style answers in the button's own coordinates but assistive tools expect screen
        // ones: a part at (0, 2) in a button whose corner is at (300, 200) is reported at (300,
        // 202).
        return b->style()->subElementRect(element, &option, b).translated(b->mapToGlobal(QPoint(0, 0)));
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A button is offered either press or toggle, never both, and a disabled one neither; Qt's
        // general widget actions follow in each case.
        if (widget()->isEnabled())
            names << (role() == QAccessible::Button ? pressAction() : toggleAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Checked again here, because the button may have been disabled after its actions were
        // listed.
        if (!widget()->isEnabled())
            return;
        if (action == toggleAction())
            button()->click();
        else if (action == pressAction())
            button()->animateClick();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction())
            return { button()->shortcut().toString(QKeySequence::NativeText) };
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // The cast is unchecked and relies on choiceInterface creating this interface for button
    // classes alone.
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }
};

QAccessibleInterface* choiceInterface(const QString& className, QObject* object)
{
    // The names are compared exactly, so a further choice class needs its own Q_OBJECT and an
    // entry here. Returning null lets Qt go on to its other factories.
    if (className == QLatin1String(ChoiceRadioButton::staticMetaObject.className())
        || className == QLatin1String(ChoiceCheckBox::staticMetaObject.className())
        || className == QLatin1String(ChoicePushButton::staticMetaObject.className()))
        return new ChoiceAccessible(static_cast<QAbstractButton*>(object));
    return nullptr;
}

} // namespace

// Qt asks each factory by the class names of an object from the most derived, so these classes'
// names reach this one before Qt's own answers for their Qt classes.
void choice_buttons::installInterface()
{
    // Each button's constructor comes through here, but a static local is initialised once, so the
    // factory is registered a single time. The comma supplies a value, as installFactory returns
    // none.
    static const bool installed = (QAccessible::installFactory(&choiceInterface), true);
    Q_UNUSED(installed)
}
