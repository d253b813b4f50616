#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

// The tool's radio buttons, check boxes and push buttons that stay down as a choice. A page acts
// on a choice through `clicked` (or a button group's `idClicked`), so that what it sets itself
// (the device's record, the bloc's echo) acts on nothing. Qt's own accessible "Toggle" of such a
// button only toggles it, which emits `toggled` and no click: a choice an assistive tool made
// would show and do nothing. These classes answer assistive tools through an interface of their
// own, whose "Toggle" clicks the button, once, as the mouse does; role, name, states and actions
// are otherwise Qt's.
namespace choice_buttons {

// Lets assistive tools find these buttons' interface; once, before the first is asked for it.
void installInterface();

// What each of them is beside its Qt class: the interface installed, and the style option that
// says where a click reaches it.
template <typename Button> class Choice : public Button {
public:
    Choice(const QString& text, QWidget* parent)
        : Button(text, parent)
    {
        installInterface();
    }

    QStyleOptionButton styleOption() const
    {
        QStyleOptionButton option;
        this->initStyleOption(&option);
        return option;
    }
};

} // namespace choice_buttons

class ChoiceRadioButton : public choice_buttons::Choice<QRadioButton> {
    Q_OBJECT
public:
    explicit ChoiceRadioButton(const QString& text, QWidget* parent = nullptr)
        : Choice(text, parent)
    {
    }
};

class ChoiceCheckBox : public choice_buttons::Choice<QCheckBox> {
    Q_OBJECT
public:
    explicit ChoiceCheckBox(const QString& text = QString(), QWidget* parent = nullptr)
        : Choice(text, parent)
    {
    }
};

// A checkable push button (a chip that shows a choice).
class ChoicePushButton : public choice_buttons::Choice<QPushButton> {
    Q_OBJECT
public:
    explicit ChoicePushButton(const QString& text, QWidget* parent = nullptr)
        : Choice(text, parent)
    {
        setCheckable(true);
    }
};
