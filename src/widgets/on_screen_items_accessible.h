#pragma once

// Item views whose items assistive tools see only while they are on screen, however many the
// model holds: the MQTT page's message list, the device pages' io strip.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

// An item of an item view as assistive tools see it: an interface of its own (the item is no
// widget) with no children, in the view's window, where the view draws it. `index()` says which
// item of the model it stands for now: none once the model no longer holds it.
class ViewItemAccessible : public QAccessibleInterface {
public:
    explicit ViewItemAccessible(QAbstractItemView* view)
        : m_view(view)
    {
    }

    virtual QModelIndex index() const = 0;
    QAbstractItemView* view() const { return m_view; }
    // Whether the view shows any of the item.
    bool onScreen() const
    {
        const QModelIndex at = index();
        return at.isValid() && m_view->visualRect(at).intersects(m_view->viewport()->rect());
    }

    bool isValid() const override { return index().isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        const QModelIndex at = index();
        const QRect item = at.isValid() ? m_view->visualRect(at) : QRect();
        return item.isValid() ? QRect(m_view->viewport()->mapToGlobal(item.topLeft()), item.size()) : QRect();
    }

private:
    QPointer<QAbstractItemView> m_view;
};

// An item view as assistive tools see it: a list of the items on screen, then its scroll bar.
// However many items the model holds, a tool that reads every child reads a screen; it reaches the
// others as the view scrolls.
//
// Each item's interface is made once for its key (what keeps naming the same item while rows
// come and go) and registered with QAccessible, so a tool may hold it for as long as it likes. An
// interface is deleted with the view, or when the ones kept are too many: then those farthest
// from the screen go first, never one handed out since the view last moved.
template <typename Key> class OnScreenItemsAccessible : public QAccessibleWidget {
public:
    OnScreenItemsAccessible(QAbstractItemView* view, qsizetype kept)
        : QAccessibleWidget(view, QAccessible::List)
        , m_bound(kept)
    {
    }
    ~OnScreenItemsAccessible() override
    {
        for (const Kept& kept : std::as_const(m_kept))
            QAccessible::deleteAccessibleInterface(kept.id);
    }

    int childCount() const override { return int(rowsOnScreen().size()) + 1; }
    QAccessibleInterface* child(int index) const override
    {
        const QList<int> rows = rowsOnScreen();
        if (index == rows.size())
            return QAccessible::queryAccessibleInterface(scrollBar());
        return index >= 0 && index < rows.size() ? item(rows[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QList<int> rows = rowsOnScreen();
        if (child && child->object() == scrollBar())
            return int(rows.size());
        const auto* item = dynamic_cast<const ViewItemAccessible*>(child);
        const QModelIndex at = item && item->view() == view() ? item->index() : QModelIndex();
        return at.isValid() ? int(rows.indexOf(at.row())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? item(index.row()) : QAccessibleWidget::childAt(x, y);
    }

    // The interface of the item in `row`; nullptr for a row the view does not hold.
    QAccessibleInterface* item(int row) const
    {
        const std::optional<Key> key = keyOf(row);
        if (!key)
            return nullptr;
        const quint64 now = moves();
        if (const auto found = m_kept.find(*key); found != m_kept.end()) {
            found->handedAt = now;
            return QAccessible::accessibleInterface(found->id);
        }
        if (m_kept.size() >= m_bound)
            dropFar(now);
        QAccessibleInterface* made = makeItem(*key);
        m_kept.insert(*key, Kept { QAccessible::registerAccessibleInterface(made), now });
        return made;
    }

protected:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    // Asked each time: a view may be handed another scroll bar after its interface is made.
    virtual QScrollBar* scrollBar() const = 0;
    // The rows on screen, in the order the view shows them.
    virtual QList<int> rowsOnScreen() const = 0;
    // Counts the view's moves: what was on screen before a move may be far away after it.
    virtual quint64 moves() const = 0;
    virtual std::optional<Key> keyOf(int row) const = 0;
    // The row of the item `key` names; -1 once the model no longer holds it.
    virtual int rowOfKey(const Key& key) const = 0;
    virtual ViewItemAccessible* makeItem(const Key& key) const = 0;

private:
    struct Kept {
        QAccessible::Id id = 0;
        quint64 handedAt = 0; // the view's moves when it was last handed out
    };

    // Down to half the bound: those whose item has gone, then the farthest from the first row on
    // screen.
    void dropFar(quint64 now) const
    {
        const int top = rowsOnScreen().value(0, 0);
        QList<std::pair<qint64, Key>> far;
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
            if (it->handedAt == now)
                continue;
            const int row = rowOfKey(it.key());
            far.append(
                { row < 0 ? std::numeric_limits<qint64>::max() : std::abs(qint64(row) - top), it.key() });
        }
        std::sort(far.begin(), far.end(), std::greater<>());
        for (const auto& [distance, key] : std::as_const(far)) {
            if (m_kept.size() <= m_bound / 2)
                break;
            QAccessible::deleteAccessibleInterface(m_kept.take(key).id);
        }
    }

    qsizetype m_bound;
    mutable QHash<Key, Kept> m_kept;
};

// Has assistive tools see each `View` (a Q_OBJECT class of ours) through an `Interface` made
// from it; installed once, whoever asks. Qt's own factory answers for Qt's classes, the view's
// bases: the class itself is asked for first.
template <typename View, typename Interface> void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String(View::staticMetaObject.className()) && object
                && object->isWidgetType())
                return new Interface(static_cast<View*>(object));
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}
