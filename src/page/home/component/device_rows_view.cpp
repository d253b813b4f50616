#include "page/home/component/device_rows_view.h"

#include "widgets/plain_label.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {

// Beside each text column's widest text, so that neighbouring columns never run together.
constexpr int kColumnGap = 10;
// Per column, how many of the texts widest by their characters' advances are measured as drawn.
constexpr int kMeasuredAsDrawn = 8;

constexpr std::array<std::pair<DeviceRowsModel::Column, QString DeviceExcel::*>, 3> kTextColumns { {
    { DeviceRowsModel::DeviceId, &DeviceExcel::deviceId },
    { DeviceRowsModel::VCode, &DeviceExcel::vCode },
    { DeviceRowsModel::Imsi, &DeviceExcel::imsi },
} };

// The part of a value a cell draws, but for the "…" of a bounded one.
QStringView shownPart(const QString& value)
{
    return QStringView(value).first(std::min(value.size(), shown_text::kShownChars));
}

// Texts' widths as the sum of their characters' advances, each looked up once in the font: what
// drawing them gives but for kerning, in a small fraction of the time it takes to shape them.
class Advances {
public:
    Advances(std::vector<float>& table, const QFontMetricsF& metrics)
        : m_table(table)
        , m_metrics(metrics)
    {
        if (m_table.empty())
            m_table.assign(0x10000, -1.f);
    }

    // The widest line of `text`.
    qreal width(QStringView text)
    {
        float widest = 0;
        float line = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (const float advance = m_table[c]; advance >= 0) {
                line += advance;
            } else if (c == u'\n') {
                widest = std::max(widest, line);
                line = 0;
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                line += float(m_metrics.horizontalAdvance(text.sliced(i, 2).toString()));
                ++i;
            } else {
                const auto found = float(m_metrics.horizontalAdvance(QChar(c)));
                if (!QChar::isSurrogate(c)) // a lone half here may be a pair's elsewhere
                    m_table[c] = found;
                line += found;
            }
        }
        return std::max(widest, line);
    }

    // As drawn: the text shaped, line by line.
    qreal drawnWidth(QStringView text) const
    {
        qreal widest = 0;
        for (const QStringView line : text.tokenize(u'\n'))
            widest = std::max(widest, m_metrics.horizontalAdvance(line.toString()));
        return widest;
    }

private:
    std::vector<float>& m_table;
    const QFontMetricsF& m_metrics;
};

// `text` for a tool tip: as the characters it is made of, breaking anywhere a line would run past
// the screen (an id is one long word).
QString tipText(const QString& text)
{
    QString breakable;
    breakable.reserve(text.size() * 2);
    for (const QChar c : text) {
        breakable += c;
        if (!c.isHighSurrogate())
            breakable += QChar(0x200B); // zero width space
    }
    return Qt::convertFromPlainText(breakable, Qt::WhiteSpaceNormal);
}

} // namespace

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
    // Sideways by pixels: a column may be wider than the list.
    setHorizontalScrollMode(ScrollPerPixel);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Every line equally high, so the view never measures a row to place the others.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // The widths are the view's own (layoutColumns), never the header's measure of every row.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setRows({});
}

void DeviceRowsView::setRows(const QList<DeviceExcel>& rows)
{
    m_model->setRows(rows);
    measure();
    layoutColumns();
}

int DeviceRowsView::textMargin() const
{
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

void DeviceRowsView::measure()
{
    const QList<DeviceExcel>& rows = m_model->rows();
    const QFontMetricsF metrics(font());
    Advances advances(m_advances, metrics);
    const int around = 2 * textMargin() + kColumnGap;
    const qreal room = kWidestColumn - around;
    struct Widest {
        qreal width = -1;
        qsizetype row = -1;
    };
    for (const auto& [column, field] : kTextColumns) {
        // The widest by advances, and the few next to it, which drawing may make wider still.
        std::array<Widest, kMeasuredAsDrawn> widest {};
        Widest* narrowest = &widest[0];
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const qreal width = advances.width(shownPart(rows[row].*field));
            if (width <= narrowest->width)
                continue;
            *narrowest = { width, row };
            narrowest = std::min_element(widest.begin(), widest.end(),
                [](const Widest& a, const Widest& b) { return a.width < b.width; });
        }
        qreal need = 0;
        for (const Widest& w : widest) {
            if (w.row < 0)
                continue;
            need = std::max(need, w.width);
            if (need < room)
                need = std::max(need, advances.drawnWidth(shownPart(rows[w.row].*field)));
        }
        m_needed[column] = int(std::min<qreal>(std::ceil(need) + around, kWidestColumn));
    }
}

void DeviceRowsView::layoutColumns()
{
    // The number column as wide as the last row's number.
    const QString last = QString::number(std::max(m_model->rowCount(), 1));
    const int numbers = fontMetrics().horizontalAdvance(last) + 16;
    setColumnWidth(DeviceRowsModel::Number, numbers);
    int needed = 0;
    for (const auto& [column, field] : kTextColumns)
        needed += m_needed[column];
    // What the list has beside the columns' needs goes to them in equal shares.
    const int spare = std::max(0, viewport()->width() - numbers - needed);
    for (const auto& [column, field] : kTextColumns) {
        const int share = spare / 3 + (column == DeviceRowsModel::Imsi ? spare % 3 : 0);
        setColumnWidth(column, m_needed[column] + share);
    }
}

bool DeviceRowsView::showsCut(const QModelIndex& index) const
{
    const QString shown = index.data().toString();
    if (shown.size() != index.data(DeviceRowsModel::WholeRole).toString().size() || shown.contains(u'\n'))
        return true;
    const int room = columnWidth(index.column()) - 2 * textMargin();
    return QFontMetricsF(font()).horizontalAdvance(shown) > room;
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
    // scrolls by lines, and at its end the view would otherwise cut its top line. Of the height
    // beside the sideways scroll bar, when it shows; the viewport's resizes come here too.
    const int line = verticalHeader()->defaultSectionSize();
    const QMargins margins = viewportMargins();
    const int height = viewport()->height() + margins.top() + margins.bottom();
    const QMargins whole(0, 0, 0, height % line);
    if (whole != margins)
        setViewportMargins(whole);
    QTableView::resizeEvent(event);
    layoutColumns();
}

bool DeviceRowsView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && showsCut(index))
            QToolTip::showText(
                help->globalPos(), tipText(index.data().toString()), viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(event);
}

void DeviceRowsView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_advances.clear();
        measure();
        layoutColumns();
    }
}
