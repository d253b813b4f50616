#include "page/mqtt/message_list_accessible.h"

#include "page/mqtt/message_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// One card as assistive tools see it: a list item named with what the card shows. It follows its
// record by the record's key, so rows inserted or removed before it do not make it another card,
// and once its record has left the list it says it is not valid.
class CardAccessible : public QAccessibleInterface {
public:
    CardAccessible(MqttMessageList* list, QString key)
        : m_list(list)
        , m_key(std::move(key))
    {
    }
    int row() const { return m_list ? m_list->messages()->rowOf(m_key) : -1; }

    bool isValid() const override { return row() >= 0; }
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
        const int at = row();
        if (kind != QAccessible::Name || at < 0)
            return {};
        return m_list->model()->index(at, 0).data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        const int at = row();
        if (at < 0)
            return {};
        const QRect card = m_list->visualRect(m_list->model()->index(at, 0));
        return card.isValid() ? QRect(m_list->viewport()->mapToGlobal(card.topLeft()), card.size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.selectableText = true;
        state.offscreen = rect().isEmpty();
        state.invalid = !isValid();
        return state;
    }

private:
    QPointer<MqttMessageList> m_list;
    QString m_key;
};

// The list as assistive tools see it: the cards on screen, then its scroll bar. Only the cards
// on screen are items, so a tool that reads every item reads a screen, not a million records.
//
// A tool may hold an item it was handed for as long as it likes, so an item is deleted only with
// the list, or when the items kept are too many: then those farthest from the screen go first,
// never one handed out since the list last moved.
class MessageListAccessible : public QAccessibleWidget {
public:
    static constexpr int kCardsKept = 256;

    explicit MessageListAccessible(MqttMessageList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    ~MessageListAccessible() override
    {
        for (const Kept& kept : std::as_const(m_cards))
            QAccessible::deleteAccessibleInterface(kept.id);
    }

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
    struct Kept {
        QAccessible::Id id = 0;
        quint64 handedAt = 0; // the list's moves when it was last handed out
    };

    MqttMessageList* list() const { return static_cast<MqttMessageList*>(widget()); }
    QAccessibleInterface* card(int row) const
    {
        const QString key = list()->messages()->keyAt(row);
        if (key.isEmpty())
            return nullptr;
        const quint64 now = list()->moves();
        if (const auto found = m_cards.find(key); found != m_cards.end()) {
            found->handedAt = now;
            return QAccessible::accessibleInterface(found->id);
        }
        if (m_cards.size() >= kCardsKept)
            dropFarCards(now);
        auto* made = new CardAccessible(list(), key);
        m_cards.insert(key, Kept { QAccessible::registerAccessibleInterface(made), now });
        return made;
    }
    // Down to half the bound: those whose record has gone, then the farthest from the top row.
    void dropFarCards(quint64 now) const
    {
        const int top = list()->rowsOnScreen().value(0, 0);
        QList<std::pair<qint64, QString>> far; // distance, key
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
            if (it->handedAt == now)
                continue;
            const int row = list()->messages()->rowOf(it.key());
            far.append(
                { row < 0 ? std::numeric_limits<qint64>::max() : std::abs(qint64(row) - top), it.key() });
        }
        std::sort(far.begin(), far.end(), std::greater<>());
        for (const auto& [distance, key] : std::as_const(far)) {
            if (m_cards.size() <= kCardsKept / 2)
                break;
            QAccessible::deleteAccessibleInterface(m_cards.take(key).id);
        }
    }

    mutable QHash<QString, Kept> m_cards; // by record key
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
