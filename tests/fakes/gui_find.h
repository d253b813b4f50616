#pragma once

// Finding controls the way a technician (or a screen reader) does: by the words on them.
// Header-only, for GUI suites (they link Qt::Widgets; the support library does not).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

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

} // namespace gui_find
