#include "page/mqtt/message_list_accessible.h"

#include "page/mqtt/message_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>

namespace {

// One card as assistive tools see it: a list item named with what the card shows.
class CardAccessible : public QAccessibleInterface {
public:
    CardAccessible(MqttMessageList* list, int row)
        : m_list(list)
        , m_row(row)
    {
    }
    int row() const { return m_row; }

    bool isValid() const override { return m_list && m_row < m_list->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        return m_list->model()->index(m_row, 0).data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect card = m_list->visualRect(m_list->model()->index(m_row, 0));
        return card.isValid() ? QRect(m_list->viewport()->mapToGlobal(card.topLeft()), card.size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.selectableText = true;
        state.offscreen = rect().isEmpty();
        return state;
    }

private:
    QPointer<MqttMessageList> m_list;
    int m_row;
};

// The list as assistive tools see it: the cards on screen, then its scroll bar. Only the cards
// on screen are items, so a tool that reads every item reads a screen, not a million records.
class MessageListAccessible : public QAccessibleWidget {
public:
    explicit MessageListAccessible(MqttMessageList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    ~MessageListAccessible() override { forgetCards(); }

    int childCount() const override { return int(list()->rowsOnScreen().size()) + 1; }
    QAccessibleInterface* child(int index) const override
    {
        const QList<int> rows = list()->rowsOnScreen();
        if (index == rows.size())
            return QAccessible::queryAccessibleInterface(list()->verticalScrollBar());
        return index >= 0 && index < rows.size() ? card(rows[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QList<int> rows = list()->rowsOnScreen();
        if (child && child->object() == list()->verticalScrollBar())
            return int(rows.size());
        const auto* card = dynamic_cast<const CardAccessible*>(child);
        return card ? int(rows.indexOf(card->row())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? card(index.row()) : QAccessibleWidget::childAt(x, y);
    }

private:
    MqttMessageList* list() const { return static_cast<MqttMessageList*>(widget()); }
    QAccessibleInterface* card(int row) const
    {
        if (const auto found = m_cards.constFind(row); found != m_cards.cend())
            return QAccessible::accessibleInterface(*found);
        if (m_cards.size() >= 256) // the rows scrolled past are not asked for again
            forgetCards();
        QAccessibleInterface* made = new CardAccessible(list(), row);
        m_cards.insert(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    void forgetCards() const
    {
        for (const QAccessible::Id id : std::as_const(m_cards))
            QAccessible::deleteAccessibleInterface(id);
        m_cards.clear();
    }

    mutable QHash<int, QAccessible::Id> m_cards;
};

QAccessibleInterface* messageListAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("MqttMessageList") && object && object->isWidgetType())
        return new MessageListAccessible(static_cast<MqttMessageList*>(object));
    return nullptr;
}

} // namespace

void installMessageListAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(&messageListAccessible);
        return true;
    }();
    (void)installed;
}
