#pragma once

#include "entity/v3/device_ioct.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QListView>
#include <QPersistentModelIndex>

#include <functional>

namespace device_page {

// The io ports of "/io.json" as a list's items: each port is two items side by side, its name
// and its switch ("ON" while its value is 1, else "OFF"), so each is named by the words it shows.
class IoPortModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit IoPortModel(QObject* parent = nullptr);

    // A list of the same ports (address, name, enable flag) in the same order changes only the
    // switches whose value changed, each its own row; any other list replaces every item.
    void setPorts(const QList<Port>& ports);
    const QList<Port>& ports() const { return m_ports; }

    static bool isSwitchRow(int row) { return row % 2 == 1; }
    static bool isSwitch(const QModelIndex& index) { return index.isValid() && isSwitchRow(index.row()); }
    // The port an item shows.
    const Port& portOf(const QModelIndex& index) const { return m_ports.at(index.row() / 2); }
    QModelIndex switchOf(qsizetype port) const { return index(int(2 * port + 1)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Port> m_ports;
};

// The io strip's list: left to right, each port's name on a grey chip (grey at 20 %, padded 5
// across and 3 down), then its switch, a 50 x 30 button-like chip in white text on green ("ON")
// or grey ("OFF"), then 10 px. Only the items on screen are drawn, and a long list is measured a
// batch at a time between other events, so however many ports a device reports the window keeps
// working; the list scrolls sideways (wheel, scroll bar, arrow keys) to every one of them.
//
// A click on a switch, or Space or Enter on the current one, hands `control` the port's address
// and the command that switches it: 1 for a port at 0, 0 for any other value.
//
// Assistive tools see the items on screen (io_port_list_accessible.h): each name as text, each
// switch as a button named "ON" or "OFF", labelled by the name beside it, that presses as a click
// does. They reach the other ports as the list scrolls (its scroll bar, or the current item moving).
class IoPortList : public QListView {
    Q_OBJECT
public:
    using Control = std::function<void(int addr, int command)>;

    static constexpr int chipHeight = 30;
    static constexpr int switchWidth = 50;
    static constexpr int gapAfter = 10;

    // A list as high as `area` and at most as wide.
    IoPortList(Control control, QSize area, QWidget* parent = nullptr);

    IoPortModel* ports() const { return m_model; }
    // Within an item's rectangle: the switch chip, or the name chip.
    static QRect switchRect(const QRect& item);
    static QRect nameRect(const QRect& item, int textHeight);
    // The switch held down by the mouse now, if any.
    QModelIndex pressedSwitch() const { return m_pressed; }

    // What a click on the item does: a switch hands `control` its port's command; a name does
    // nothing.
    void tap(const QModelIndex& index);

    // The rows of the items on screen, left to right.
    QList<int> rowsOnScreen() const;
    // Counts the moves of the list (scrolled, resized, its ports replaced): what was on screen
    // before a move may be far away after it.
    quint64 moves() const { return m_moves; }
    // Counts the port lists that replaced every item: a row then holds another port, or none.
    quint64 resets() const { return m_resets; }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void reset() override;

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The switch under `point` (viewport coordinates), on its chip rather than in the gap after it.
    QModelIndex switchAt(const QPoint& point) const;
    // Tells assistive tools of `event` on the items in rows `first` to `last` that are on screen.
    void announce(int first, int last, QAccessible::Event event);
    // As wide as the items, up to the strip's width, so a short list stands centred; the items
    // centred in the height the scroll bar leaves.
    void fitToItems();

    IoPortModel* m_model;
    Control m_control;
    int m_maxWidth;
    QPersistentModelIndex m_pressed;
    bool m_fitting = false;
    quint64 m_moves = 0;
    quint64 m_resets = 0;
};

} // namespace device_page
