#include "page/device_page/io_port_list_accessible.h"

#include "page/device_page/io_port_list.h"
#include "widgets/on_screen_items_accessible.h"

#include <QAccessible>
#include <QPointer>

namespace device_page {

namespace {

// One item of the strip as assistive tools see it: a port's name as text, or its switch as a
// button named as it reads, labelled by the name beside it, whose press does what a click does.
// It stands for a row of the port list it was made from; once another list has replaced that
// one, it says it is not valid.
class PortItemAccessible : public ViewItemAccessible, public QAccessibleActionInterface {
public:
    PortItemAccessible(IoPortList* list, int row)
        : ViewItemAccessible(list)
        , m_list(list)
        , m_row(row)
        , m_resets(list->resets())
    {
    }

    QModelIndex index() const override
    {
        if (!m_list || m_list->resets() != m_resets)
            return {};
        return m_list->ports()->index(m_row);
    }
    bool isSwitch() const { return IoPortModel::isSwitchRow(m_row); }

    QString text(QAccessible::Text kind) const override
    {
        const QModelIndex at = index();
        if (!at.isValid())
            return {};
        if (kind == QAccessible::Name)
            return at.data().toString();
        if (kind == QAccessible::Description && isSwitch())
            return at.siblingAtRow(m_row - 1).data().toString();
        return {};
    }
    QAccessible::Role role() const override
    {
        return isSwitch() ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QModelIndex at = index();
        if (!at.isValid()) {
            state.invalid = true;
            return state;
        }
        // The keyboard's current item may be a name as well as a switch.
        state.focusable = true;
        state.focused = m_list->hasFocus() && m_list->currentIndex() == at;
        state.readOnly = !isSwitch();
        state.invisible = !m_list->isVisible();
        state.offscreen = !onScreen();
        return state;
    }
    // A switch is labelled by its port's name, the item before it.
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && isSwitch()
            ? static_cast<QAccessibleActionInterface*>(this)
            : nullptr;
    }
    QStringList actionNames() const override
    {
        return isValid() ? QStringList { pressAction(), setFocusAction() } : QStringList();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override
    {
        const QModelIndex at = index();
        if (!at.isValid())
            return;
        if (action == pressAction()) {
            m_list->tap(at);
        } else if (action == setFocusAction()) {
            m_list->setFocus(Qt::OtherFocusReason);
            m_list->setCurrentIndex(at);
        }
    }

private:
    QPointer<IoPortList> m_list;
    int m_row;
    quint64 m_resets; // the port list it was made from
};

// The strip as assistive tools see it: the items on screen, then its scroll bar. A tool reaches
// the other ports as the list scrolls: by its scroll bar, or as the current item moves, which the
// list keeps on screen.
class IoPortListAccessible : public OnScreenItemsAccessible<std::pair<quint64, int>> {
public:
    static constexpr int kItemsKept = 256;

    explicit IoPortListAccessible(IoPortList* list)
        : OnScreenItemsAccessible(list, kItemsKept)
    {
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = list()->currentIndex();
        return list()->hasFocus() && current.isValid() ? item(current.row()) : nullptr;
    }

protected:
    using Key = std::pair<quint64, int>; // the port lists the list has had, the row

    QScrollBar* scrollBar() const override { return list()->horizontalScrollBar(); }
    QList<int> rowsOnScreen() const override { return list()->rowsOnScreen(); }
    quint64 moves() const override { return list()->moves(); }
    std::optional<Key> keyOf(int row) const override
    {
        if (row < 0 || row >= list()->ports()->rowCount())
            return std::nullopt;
        return Key { list()->resets(), row };
    }
    int rowOfKey(const Key& key) const override { return key.first == list()->resets() ? key.second : -1; }
    ViewItemAccessible* makeItem(const Key& key) const override
    {
        return new PortItemAccessible(list(), key.second);
    }

private:
    IoPortList* list() const { return static_cast<IoPortList*>(widget()); }
};

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> PortItemAccessible::relations(
    QAccessible::Relation match) const
{
    const auto* strip = dynamic_cast<IoPortListAccessible*>(parent());
    if (!strip || !isValid())
        return {};
    if (isSwitch() && match.testFlag(QAccessible::Label))
        return { { strip->item(m_row - 1), QAccessible::Label } };
    if (!isSwitch() && match.testFlag(QAccessible::Labelled))
        return { { strip->item(m_row + 1), QAccessible::Labelled } };
    return {};
}

} // namespace

void installIoPortListAccessible()
{
    installAccessibleFactory<IoPortList, IoPortListAccessible>();
}

} // namespace device_page
