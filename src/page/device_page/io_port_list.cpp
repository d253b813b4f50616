#include "page/device_page/io_port_list.h"

#include "page/device_page/io_port_list_accessible.h"
#include "widgets/buttons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using namespace palette_colors;

namespace device_page {

namespace {

// Items measured per turn of the event loop while a long list is laid out: a few milliseconds.
constexpr int kBatchItems = 1000;
// The scroll bar's height: the chips keep theirs above it in the strip's 40 px.
constexpr int kBarHeight = 8;
constexpr int kNamePaddingX = 5;
constexpr int kNamePaddingY = 3;
constexpr int kNameFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

QString nameText(const Port& port)
{
    return shown_text::bounded(port.name);
}

QSize nameTextSize(const QFontMetrics& metrics, const QString& text)
{
    return metrics.boundingRect(QRect(0, 0, 2000, 2000), kNameFlags & ~Qt::AlignVCenter, text).size();
}

// Thin enough that the chips keep their height above it: the scroll area lays its bar out at the
// bar's size hint.
class ThinScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QSize sizeHint() const override { return { QScrollBar::sizeHint().width(), kBarHeight }; }
};

// Draws both kinds of item; every item shares the one look, whatever the number of ports.
class IoPortDelegate : public QAbstractItemDelegate {
public:
    explicit IoPortDelegate(IoPortList* list)
        : QAbstractItemDelegate(list)
        , m_list(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (IoPortModel::isSwitch(index))
            return { IoPortList::switchWidth + IoPortList::gapAfter, IoPortList::chipHeight };
        const QSize text = nameTextSize(option.fontMetrics, index.data().toString());
        return { text.width() + 2 * kNamePaddingX, IoPortList::chipHeight };
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        if (IoPortModel::isSwitch(index)) {
            const bool on = text == QLatin1String("ON");
            paintButtonActionFace(*painter, IoPortList::switchRect(option.rect), on ? green : grey, text,
                option.font, m_list->pressedSwitch() == index, option.state.testFlag(QStyle::State_HasFocus));
            return;
        }
        const QRect chip = IoPortList::nameRect(option.rect, nameTextSize(option.fontMetrics, text).height());
        painter->save();
        painter->fillRect(chip, withOpacity(grey, 0.2));
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::WindowText));
        painter->drawText(
            chip.adjusted(kNamePaddingX, kNamePaddingY, -kNamePaddingX, -kNamePaddingY), kNameFlags, text);
        painter->restore();
    }

private:
    IoPortList* m_list;
};

} // namespace

IoPortModel::IoPortModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void IoPortModel::setPorts(const QList<Port>& ports)
{
    const auto samePort = [](const Port& a, const Port& b) {
        return a.addr == b.addr && a.enable == b.enable && a.name == b.name;
    };
    if (ports.size() != m_ports.size()
        || !std::equal(ports.cbegin(), ports.cend(), m_ports.cbegin(), samePort)) {
        beginResetModel();
        m_ports = ports;
        endResetModel();
        return;
    }
    // A switch's reply pushes the whole list again: only what changed is drawn again.
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < ports.size(); ++i)
        if (ports[i].value != m_ports[i].value)
            changed.append(i);
    m_ports = ports;
    for (const qsizetype port : changed) {
        const QModelIndex item = switchOf(port);
        emit dataChanged(item, item, { Qt::DisplayRole });
    }
}

int IoPortModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(2 * m_ports.size());
}

QVariant IoPortModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    const Port& port = portOf(index);
    if (isSwitch(index))
        return port.value == 1 ? QStringLiteral("ON") : QStringLiteral("OFF");
    return nameText(port);
}

Qt::ItemFlags IoPortModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

IoPortList::IoPortList(Control control, QSize area, QWidget* parent)
    : QListView(parent)
    , m_model(new IoPortModel(this))
    , m_control(std::move(control))
    , m_maxWidth(area.width())
{
    installIoPortListAccessible();
    setModel(m_model);
    setItemDelegate(new IoPortDelegate(this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setLayoutMode(QListView::Batched);
    setBatchSize(kBatchItems);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBar(new ThinScrollBar(Qt::Horizontal, this));
    setFixedSize(area);
}

QRect IoPortList::switchRect(const QRect& item)
{
    return { item.left(), item.top() + (item.height() - chipHeight) / 2, switchWidth, chipHeight };
}

QRect IoPortList::nameRect(const QRect& item, int textHeight)
{
    const int height = textHeight + 2 * kNamePaddingY;
    return { item.left(), item.top() + (item.height() - height) / 2, item.width(), height };
}

void IoPortList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const QRect item = visualRect(index);
    if (hint != EnsureVisible || !item.isValid()) {
        QListView::scrollTo(index, hint);
        return;
    }
    // QListView's own stops a pixel short of an item past the right edge; an item wider than
    // the view shows its start.
    const QRect area = viewport()->rect();
    QScrollBar* bar = horizontalScrollBar();
    if (item.left() < area.left() || item.width() > area.width())
        bar->setValue(bar->value() + item.left() - area.left());
    else if (item.right() > area.right())
        bar->setValue(bar->value() + item.right() - area.right());
}

void IoPortList::reset()
{
    ++m_resets;
    ++m_moves;
    QListView::reset();
}

QList<int> IoPortList::rowsOnScreen() const
{
    // The items lie side by side from the list's left edge, so the one there is the first on
    // screen (none while nothing is laid out).
    QList<int> rows;
    const QRect area = viewport()->rect();
    const QModelIndex first = indexAt(QPoint(area.left(), area.center().y()));
    if (!first.isValid())
        return rows;
    for (int row = first.row(); row < m_model->rowCount(); ++row) {
        const QRect item = visualRect(m_model->index(row));
        if (!item.isValid() || item.left() > area.right())
            break;
        if (item.intersects(area))
            rows.append(row);
    }
    return rows;
}

void IoPortList::announce(int first, int last, QAccessible::Event event)
{
    if (!QAccessible::isActive())
        return;
    // A reply may change many switches, each its own change: most lie off screen.
    const QRect area = viewport()->rect();
    const QModelIndex left = indexAt(QPoint(area.left(), area.center().y()));
    const QModelIndex right = indexAt(QPoint(area.right(), area.center().y()));
    if (!left.isValid() || last < left.row() || (right.isValid() && first > right.row()))
        return;
    const QList<int> rows = rowsOnScreen();
    for (qsizetype child = 0; child < rows.size(); ++child) {
        if (rows[child] < first || rows[child] > last)
            continue;
        QAccessibleEvent note(this, event);
        note.setChild(int(child));
        QAccessible::updateAccessibility(&note);
    }
}

void IoPortList::scrollContentsBy(int dx, int dy)
{
    ++m_moves;
    QListView::scrollContentsBy(dx, dy);
}

void IoPortList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // QListView's own would name the item by its row among all items, where assistive tools
    // see only those on screen; the item is scrolled on screen first.
    QAbstractItemView::currentChanged(current, previous);
    if (hasFocus() && current.isValid())
        announce(current.row(), current.row(), QAccessible::Focus);
}

void IoPortList::dataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A switch keeps its size whatever it reads, and a name changes only with a new list. QListView's
    // own would lay every item out again, a batch at a time, the strip's far end out of reach and
    // its scroll bar cut short meanwhile.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    announce(topLeft.row(), bottomRight.row(), QAccessible::NameChanged);
}

void IoPortList::focusInEvent(QFocusEvent* event)
{
    const QModelIndex before = currentIndex();
    QListView::focusInEvent(event);
    // The list's first focus makes an item current, which says so itself.
    if (before.isValid() && currentIndex() == before)
        announce(before.row(), before.row(), QAccessible::Focus);
}

void IoPortList::updateGeometries()
{
    QListView::updateGeometries();
    fitToItems();
}

void IoPortList::resizeEvent(QResizeEvent* event)
{
    ++m_moves;
    QListView::resizeEvent(event);
    fitToItems();
}

void IoPortList::fitToItems()
{
    if (m_fitting)
        return;
    m_fitting = true;
    const int width = std::clamp(contentsSize().width(), 0, m_maxWidth);
    if (width != this->width())
        setFixedWidth(width);
    // The view stretches its items to its viewport's height: the viewport is as high as a chip.
    const int room = height() - (horizontalScrollBar()->maximum() > 0 ? kBarHeight : 0) - chipHeight;
    const QMargins margins(0, std::max(0, room / 2), 0, std::max(0, room - room / 2));
    if (viewportMargins() != margins)
        setViewportMargins(margins);
    m_fitting = false;
}

QModelIndex IoPortList::switchAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!IoPortModel::isSwitch(index) || !switchRect(visualRect(index)).contains(point))
        return {};
    return index;
}

void IoPortList::tap(const QModelIndex& index)
{
    if (!IoPortModel::isSwitch(index) || !m_control)
        return;
    const Port& port = m_model->portOf(index);
    m_control(int(port.addr), port.value == 0 ? 1 : 0);
}

void IoPortList::mousePressEvent(QMouseEvent* event)
{
    QListView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = switchAt(event->position().toPoint());
    if (m_pressed.isValid())
        update(m_pressed);
}

void IoPortList::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    if (switchAt(event->position().toPoint()).isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void IoPortList::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
    if (!pressed.isValid())
        return;
    update(pressed);
    if (event->button() == Qt::LeftButton && switchAt(event->position().toPoint()) == pressed)
        tap(pressed);
}

void IoPortList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        if (IoPortModel::isSwitch(currentIndex())) {
            tap(currentIndex());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

} // namespace device_page
