#include "page/home/component/device_rows_view.h"

#include "widgets/plain_label.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>

void DeviceRowsModel::setRows(QList<DeviceExcel> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int DeviceRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DeviceRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString DeviceRowsModel::whole(const QModelIndex& index) const
{
    const DeviceExcel& row = m_rows.at(index.row());
    switch (index.column()) {
    case Number:
        return QString::number(index.row() + 1);
    case DeviceId:
        return row.deviceId;
    case VCode:
        return row.vCode;
    case Imsi:
        return row.imsi;
    }
    return QString();
}

QVariant DeviceRowsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown_text::bounded(whole(index));
    case WholeRole:
        return whole(index);
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QVariant();
}

Qt::ItemFlags DeviceRowsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == DeviceId || index.column() == VCode)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled;
}

DeviceRowsView::DeviceRowsView(QWidget* parent)
    : QTableView(parent)
    , m_model(new DeviceRowsModel(this))
{
    setModel(m_model);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false); // Tab leaves the list for the next control, as from any other
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Every line equally high, so the view never measures a row to place the others.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(DeviceRowsModel::Number, QHeaderView::Fixed);
    setRows({});
}

void DeviceRowsView::setRows(const QList<DeviceExcel>& rows)
{
    m_model->setRows(rows);
    // The number column as wide as the last row's number.
    const QString widest = QString::number(std::max<qsizetype>(rows.size(), 1));
    setColumnWidth(DeviceRowsModel::Number, fontMetrics().horizontalAdvance(widest) + 16);
}

QString DeviceRowsView::selectedValue() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data(DeviceRowsModel::WholeRole).toString();
}

void DeviceRowsView::copySelected()
{
    if (const QString value = selectedValue(); !value.isEmpty())
        QGuiApplication::clipboard()->setText(value);
}

void DeviceRowsView::keyPressEvent(QKeyEvent* event)
{
    // Before the view's own copy, which takes the text the cell shows.
    if (event->matches(QKeySequence::Copy)) {
        copySelected();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DeviceRowsView::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Copy"), this, &DeviceRowsView::copySelected);
    copy->setEnabled(!selectionModel()->selectedIndexes().isEmpty());
    menu->popup(event->globalPos());
}

void DeviceRowsView::resizeEvent(QResizeEvent* event)
{
    // The lines shown as a whole number of lines, so that none is cut at either edge: the list
    // scrolls by lines, and at its end the view would otherwise cut its top line.
    const int line = verticalHeader()->defaultSectionSize();
    // Of the view's own size: the viewport's resizes come here too.
    const QMargins whole(0, 0, 0, contentsRect().height() % line);
    if (whole != viewportMargins())
        setViewportMargins(whole);
    QTableView::resizeEvent(event);
}
