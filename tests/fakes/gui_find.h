#pragma once

// Finding controls the way a technician (or a screen reader) does: by the words on them.
// Header-only, for GUI suites (they link Qt::Widgets; the support library does not).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <optional>

namespace gui_find {

// Visible widgets of type W under `root` whose accessible name (or text) is exactly `text`.
template <typename W = QWidget> QList<W*> allNamed(const QWidget* root, const QString& text)
{
    QList<W*> found;
    for (W* w : root->findChildren<W*>()) {
        if (!w->isVisible())
            continue;
        QString name = w->accessibleName();
        if (name.isEmpty()) {
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                name = button->text();
            else if (auto* label = qobject_cast<QLabel*>(w))
                name = label->text();
        }
        if (name == text)
            found.append(w);
    }
    return found;
}

template <typename W = QWidget> W* named(const QWidget* root, const QString& text)
{
    const QList<W*> found = allNamed<W>(root, text);
    return found.size() == 1 ? found.first() : nullptr;
}

inline QAbstractButton* button(const QWidget* root, const QString& text)
{
    return named<QAbstractButton>(root, text);
}

inline QLabel* label(const QWidget* root, const QString& text)
{
    return named<QLabel>(root, text);
}

inline QLineEdit* field(const QWidget* root, const QString& accessibleName)
{
    return named<QLineEdit>(root, accessibleName);
}

// An item of an item view (a port's switch in the io strip, say), found as assistive tools name
// it: by the model's accessible text, else its display text.
struct ViewItem {
    QAbstractItemView* view = nullptr;
    QPersistentModelIndex index;

    explicit operator bool() const { return view && index.isValid(); }
    QString text() const
    {
        if (!*this)
            return {};
        const QString accessible = index.data(Qt::AccessibleTextRole).toString();
        return accessible.isEmpty() ? index.data(Qt::DisplayRole).toString() : accessible;
    }
    // The item beside it in its view's model (the next row with `rows` 1).
    ViewItem sibling(int rows) const
    {
        if (!*this)
            return {};
        return { view, index.sibling(index.row() + rows, index.column()) };
    }
};

// The items of the visible item views under `root` whose text is exactly `text`, each view's in
// its model's order (top-level rows, every column).
inline QList<ViewItem> allItems(const QWidget* root, const QString& text)
{
    QList<ViewItem> found;
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!view->isVisible() || !model)
            continue;
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const ViewItem item { view, model->index(row, column) };
                if (item.text() == text)
                    found.append(item);
            }
    }
    return found;
}

inline ViewItem item(const QWidget* root, const QString& text)
{
    const QList<ViewItem> found = allItems(root, text);
    return found.size() == 1 ? found.first() : ViewItem();
}

// Scrolls the item into its view and clicks the middle of its rectangle, as the mouse would;
// false (and no click) while the view has not laid the item out.
inline bool click(const ViewItem& item)
{
    if (!item)
        return false;
    item.view->scrollTo(item.index);
    const QRect rect = item.view->visualRect(item.index);
    if (!rect.isValid() || !item.view->viewport()->rect().contains(rect.center()))
        return false;
    QTest::mouseClick(item.view->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

// Scrolls `scroll` to the first place from its start where neither edge of its view crosses a
// text, so that a screenshot shows no line cut in half.
inline void scrollClearOfText(QScrollArea* scroll)
{
    QWidget* content = scroll->widget();
    const int height = scroll->viewport()->height();
    QList<QPair<int, int>> spans;
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (!w->isVisible()
            || !(
                qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)))
            continue;
        const int top = w->mapTo(content, QPoint(0, 0)).y();
        spans.append({ top, top + w->height() });
    }
    const auto crosses = [&spans](int y) {
        for (const auto& [top, bottom] : spans)
            if (top < y && y < bottom)
                return true;
        return false;
    };
    QScrollBar* bar = scroll->verticalScrollBar();
    for (int at = bar->minimum(); at <= bar->maximum(); ++at) {
        if (!crosses(at) && !crosses(at + height)) {
            bar->setValue(at);
            return;
        }
    }
}

// A real mouse click in the middle of the control.
inline void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// What assistive tools see: the accessible interfaces under `root`'s (its own included) whose name
// is exactly `name` and, where `role` is given, whose role is that, in the tree's order. Only what
// the interfaces report is used, never the widgets behind them, so a control a screen reader
// cannot reach is not found.
inline QList<QAccessibleInterface*> allAccessible(
    QObject* root, const QString& name, std::optional<QAccessible::Role> role = std::nullopt)
{
    QList<QAccessibleInterface*> found;
    QList<QAccessibleInterface*> todo { QAccessible::queryAccessibleInterface(root) };
    while (!todo.isEmpty()) {
        QAccessibleInterface* at = todo.takeFirst();
        if (!at || !at->isValid() || at->state().invisible)
            continue;
        if (at->text(QAccessible::Name) == name && (!role || at->role() == *role))
            found.append(at);
        QList<QAccessibleInterface*> children;
        for (int i = 0; i < at->childCount(); ++i)
            children.append(at->child(i));
        todo = children + todo;
    }
    return found;
}

inline QAccessibleInterface* accessible(
    QObject* root, const QString& name, std::optional<QAccessible::Role> role = std::nullopt)
{
    const QList<QAccessibleInterface*> found = allAccessible(root, name, role);
    return found.size() == 1 ? found.first() : nullptr;
}

// The actions the interface offers.
inline QStringList accessibleActions(QAccessibleInterface* at)
{
    QAccessibleActionInterface* actions = at ? at->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

// Does `action` as an assistive tool would; false (and nothing done) when the interface does not
// offer it.
inline bool doAccessible(QAccessibleInterface* at, const QString& action)
{
    if (!accessibleActions(at).contains(action))
        return false;
    at->actionInterface()->doAction(action);
    return true;
}

// "Press" as a screen reader does it.
inline bool pressAccessible(QAccessibleInterface* at)
{
    return doAccessible(at, QAccessibleActionInterface::pressAction());
}

} // namespace gui_find

// Choosing and pressing as the technician does, by every way a control is open to.

#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace gui_find {

// A mouse click on the indicator of a radio button or a check box, where a click takes it
// whatever the button's width and the side its label stands on.
inline void clickIndicator(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect indicator = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
}

// Chooses the radio button, check box or choice chip named `name` under `root` as a technician
// does: with a mouse click (on a radio's or a check box's indicator), or by the "Toggle" of the
// radio or check box an assistive tool finds by that name. False when there is none to choose.
inline bool choose(QWidget* root, const QString& name, bool byTool)
{
    if (byTool) {
        QAccessibleInterface* at = accessible(root, name, QAccessible::RadioButton);
        return doAccessible(at ? at : accessible(root, name, QAccessible::CheckBox),
            QAccessibleActionInterface::toggleAction());
    }
    QAbstractButton* shown = named<QAbstractButton>(root, name);
    if (!shown)
        return false;
    if (qobject_cast<QRadioButton*>(shown) || qobject_cast<QCheckBox*>(shown))
        clickIndicator(shown);
    else
        click(shown);
    return true;
}

// A table's rows for a choice made with the mouse and by an assistive tool: a bool "byTool".
inline void mouseOrToolRows()
{
    QTest::addColumn<bool>("byTool");
    QTest::newRow("mouse") << false;
    QTest::newRow("assistive tool") << true;
}

// A table's rows for the ways a control is pressed: a "how" of "mouse", "Space", "Enter" (with
// the keyboard focus) and "assistive tool".
inline void pressWayRows()
{
    QTest::addColumn<QString>("how");
    for (const char* how : { "mouse", "Space", "Enter", "assistive tool" })
        QTest::newRow(how) << QString::fromLatin1(how);
}

// Presses `button` the way `how` names (as pressWayRows): the assistive tool's press through
// `at`, the interface it found for it; the keys once the button has the focus, which Tab gives.
// False when that way is not open.
inline bool pressAs(const QString& how, QAbstractButton* button, QAccessibleInterface* at)
{
    if (how == QLatin1String("assistive tool"))
        return pressAccessible(at);
    if (how == QLatin1String("mouse")) {
        click(button);
        return true;
    }
    if (!(button->focusPolicy() & Qt::TabFocus))
        return false;
    button->window()->activateWindow();
    button->setFocus(Qt::TabFocusReason);
    if (!QTest::qWaitFor([button] { return button->hasFocus(); }))
        return false;
    QTest::keyClick(button, how == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
    return true;
}

} // namespace gui_find
