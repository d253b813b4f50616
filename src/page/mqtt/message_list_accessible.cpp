#include "page/mqtt/message_list_accessible.h"

#include "page/mqtt/message_list.h"
#include "widgets/on_screen_items_accessible.h"

#include <QAccessible>
#include <QPointer>

namespace {

// One card as assistive tools see it: a list item named with what the card shows. It follows its
// record by the record's key, so rows inserted or removed before it do not make it another card,
// and once its record has left the list it says it is not valid.
class CardAccessible : public ViewItemAccessible {
public:
    CardAccessible(MqttMessageList* list, QString key)
        : ViewItemAccessible(list)
        , m_list(list)
        , m_key(std::move(key))
    {
    }

    QModelIndex index() const override
    {
        return m_list ? m_list->model()->index(m_list->messages()->rowOf(m_key), 0) : QModelIndex();
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? index().data(Qt::AccessibleTextRole).toString() : QString();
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
class MessageListAccessible : public OnScreenItemsAccessible<QString> {
public:
    static constexpr int kCardsKept = 256;

    explicit MessageListAccessible(MqttMessageList* list)
        : OnScreenItemsAccessible(list, kCardsKept)
    {
    }

protected:
    QScrollBar* scrollBar() const override { return list()->verticalScrollBar(); }
    QList<int> rowsOnScreen() const override { return list()->rowsOnScreen(); }
    quint64 moves() const override { return list()->moves(); }
    std::optional<QString> keyOf(int row) const override
    {
        QString key = list()->messages()->keyAt(row);
        return key.isEmpty() ? std::nullopt : std::optional<QString>(std::move(key));
    }
    int rowOfKey(const QString& key) const override { return list()->messages()->rowOf(key); }
    ViewItemAccessible* makeItem(const QString& key) const override
    {
        return new CardAccessible(list(), key);
    }

private:
    MqttMessageList* list() const { return static_cast<MqttMessageList*>(widget()); }
};

} // namespace

void installMessageListAccessible()
{
    installAccessibleFactory<MqttMessageList, MessageListAccessible>();
}
