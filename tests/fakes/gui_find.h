#pragma once

// Finding controls the way a technician (or a screen reader) does: by the words on them.
// Header-only, for GUI suites (they link Qt::Widgets; the support library does not).

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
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
