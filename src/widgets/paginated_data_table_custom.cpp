/*
 * Draws one page of a source's rows as a grid of widgets under a heading row, with an optional
 * footer for paging. A change in the source goes through handleDataSourceChanged, which reads the
 * row count again and drops the cached rows; a page move or a new sort state keeps the cache and
 * goes straight to rebuild. rebuild makes a whole new canvas, so cell widgets last only until the
 * next one. The table itself never sorts: a heading tap calls the column's onSort, and the arrow
 * moves once the owner passes the new state to setSort or setArguments.
 */
#include "widgets/paginated_data_table_custom.h"

#include "widgets/icons.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"
#include "widgets/text_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace palette_colors;

namespace {

// A cell's text in its size and colour.
void styleCellText(QWidget* cell, const DataCell& data)
{
    QFont f = cell->font();
    f.setPixelSize(data.textSize);
    cell->setFont(f);
    QPalette pal = cell->palette();
    pal.setColor(QPalette::WindowText, data.color);
    cell->setPalette(pal);
}

// A text or icon cell: the text (bounded, as every outside text) ends with an ellipsis when it
// does not fit, and the accessible name is the text.
class CellLabel : public PlainLabel {
public:
    CellLabel(const DataCell& cell, QWidget* parent)
        : PlainLabel(QString(), parent)
        , m_maxWidth(cell.maxWidth)
    {
        if (!cell.icon.isNull()) {
            setPixmap(cell.icon.pixmap(24, 24));
        } else {
            setText(cell.text);
            // Read back from the label rather than from the cell, so the name matches the text the
            // label really holds.
            setAccessibleName(text());
            styleCellText(this, cell);
        }
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setElided(true);
    }

    QSize sizeHint() const override
    {
        // A text 300 wide with a limit of 200 reports 200, and one 120 wide keeps 120. Icons and
        // cells with limit 0 report their natural width.
        QSize hint = QLabel::sizeHint();
        if (m_maxWidth > 0 && pixmap().isNull())
            hint.setWidth(std::min(hint.width(), m_maxWidth));
        return hint;
    }
    // The minimum equals the hint, so the grid does not squeeze columns when the card is narrow;
    // the table scrolls sideways instead.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_maxWidth;
};

// A text cell with a tap action: drawn as the label, a button to the keyboard and to assistive
// tools.
QWidget* textCell(const DataCell& cell, QWidget* parent)
{
    if (!cell.onTap)
        return new CellLabel(cell, parent);
    auto* button = new TextButton(cell.text, cell.onTap, parent);
    styleCellText(button, cell);
    if (cell.maxWidth > 0)
        button->setMaximumWidth(cell.maxWidth);
    return button;
}

// The circular spinner of a row the source cannot give yet.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(20, 20);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is shown, so a hidden table causes no repaints. One
    // turn is 12 steps of 30 degrees, 600 ms.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(blue, 2.5, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, counterclockwise, so the negated angle turns
        // the arc clockwise.
        p.drawArc(QRectF(2, 2, 16, 16), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// The table's surface: paints the row backgrounds and a line under every row behind the cells.
class TableCanvas : public QWidget {
public:
    explicit TableCanvas(QWidget* parent)
        : QWidget(parent)
        , grid(new QGridLayout(this))
    {
        grid->setContentsMargins(
            PaginatedDataTableCustom::horizontalMargin, 0, PaginatedDataTableCustom::horizontalMargin, 0);
        grid->setHorizontalSpacing(PaginatedDataTableCustom::columnSpacing);
        grid->setVerticalSpacing(0);
    }

    QGridLayout* grid;
    QList<QColor> backgrounds; // per grid row, the heading first

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The bands are computed from the fixed row heights, not read from the layout. They line
        // up with the cells only as long as rebuild gives the grid rows these same heights.
        QPainter p(this);
        p.fillRect(rect(), white);
        int top = 0;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const int height = row == 0 ? PaginatedDataTableCustom::headingRowHeight
                                        : PaginatedDataTableCustom::dataRowHeight;
            const QRect band(0, top, width(), height);
            if (row < backgrounds.size() && backgrounds[row].isValid())
                p.fillRect(band, backgrounds[row]);
            // QRect::bottom() is top + height - 1, so the line covers the last pixel row of its
            // own band, not the first of the next.
            p.fillRect(QRect(0, band.bottom(), width(), 1), lightGrey);
            top += height;
        }
    }
};

} // namespace

PaginatedDataTableCustom::PaginatedDataTableCustom(QList<DataColumn> columns, int rowsPerPage,
    bool sortAscending, int sortColumnIndex, DataTableSource* source, QWidget* parent)
    : QFrame(parent)
    , m_columns(std::move(columns))
    , m_rowsPerPage(rowsPerPage)
    , m_sortAscending(sortAscending)
    , m_sortColumnIndex(sortColumnIndex)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("PaginatedDataTableCustom"));
    // The selector names this object, so the border does not spread to the labels and the scroll
    // area inside, which are QFrames too.
    setStyleSheet(
        QStringLiteral("QFrame#PaginatedDataTableCustom { background: white; border: 1px solid %1; }")
            .arg(css(lightGrey)));
    auto* column = new QVBoxLayout(this);
    // Leaves the one-pixel border uncovered by the scroll area.
    column->setContentsMargins(1, 1, 1, 1);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // rebuild fixes the scroll area's height to hold every row of the page, so there is nothing to
    // scroll vertically.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_scroll);
    // Nothing in the tool keeps a table's position, so every table starts at its first row.
    m_firstRowIndex = 0;
    attach(source);
    handleDataSourceChanged();
}

PaginatedDataTableCustom::~PaginatedDataTableCustom()
{
    disconnect(m_sourceConnection);
}

// The old connection goes first, or a replaced source could still trigger rebuilds. The caller
// must follow with handleDataSourceChanged, since the row count and cache still describe the
// former source.
void PaginatedDataTableCustom::attach(DataTableSource* source)
{
    disconnect(m_sourceConnection);
    m_source = source;
    if (source) {
        m_sourceConnection = connect(
            source, &DataTableSource::changed, this, &PaginatedDataTableCustom::handleDataSourceChanged);
    }
}

// With the same source the cached rows and the row count are kept, so a source whose data changed
// has to announce it by its own signal. The first row shown is kept as well, even when rowsPerPage
// changes.
void PaginatedDataTableCustom::setArguments(QList<DataColumn> columns, int rowsPerPage, bool sortAscending,
    int sortColumnIndex, DataTableSource* source)
{
    m_columns = std::move(columns);
    m_rowsPerPage = rowsPerPage;
    m_sortAscending = sortAscending;
    m_sortColumnIndex = sortColumnIndex;
    if (source != m_source.data()) {
        attach(source);
        handleDataSourceChanged();
    } else {
        rebuild();
    }
}

// An unchanged state returns early, which spares rebuilding every widget.
void PaginatedDataTableCustom::setSort(int sortColumnIndex, bool ascending)
{
    if (sortColumnIndex == m_sortColumnIndex && ascending == m_sortAscending)
        return;
    m_sortColumnIndex = sortColumnIndex;
    m_sortAscending = ascending;
    rebuild();
}

// The cache must be emptied here because it also remembers rows the source could not give yet. For
// the paging step: with 10 rows a page and first row 20, a drop to 15 rows gives 14 / 10 * 10 =
// 10, the page showing rows 11 to 15.
void PaginatedDataTableCustom::handleDataSourceChanged()
{
    m_rowCount = m_source ? m_source->rowCount() : 0;
    m_rowCache.clear();
    // A paging table whose rows went stays on the last page that still has rows.
    if (m_footer && m_rowsPerPage > 0 && m_firstRowIndex >= m_rowCount)
        m_firstRowIndex = m_rowCount > 0 ? (m_rowCount - 1) / m_rowsPerPage * m_rowsPerPage : 0;
    rebuild();
}

// The footer is built on the first call that shows it and afterwards only shown or hidden. Its
// existence also switches on the page correction in handleDataSourceChanged, which therefore stays
// on while the footer is hidden.
void PaginatedDataTableCustom::setFooterVisible(bool visible)
{
    if (visible && !m_footer) {
        m_footer = new QWidget(this);
        auto* row = new QHBoxLayout(m_footer);
        row->setContentsMargins(horizontalMargin, 0, horizontalMargin, 0);
        row->addStretch();
        m_footerLabel = new QLabel(m_footer);
        QFont f = m_footerLabel->font();
        f.setPixelSize(12);
        m_footerLabel->setFont(f);
        row->addWidget(m_footerLabel);
        row->addSpacing(20);
        auto arrow
            = [this, row](icons::Kind kind, const QString& name, void (PaginatedDataTableCustom::*move)()) {
                  QToolButton* button = icons::iconButton(kind, name, m_footer);
                  connect(button, &QToolButton::clicked, this, move);
                  row->addWidget(button);
                  return button;
              };
        m_previous = arrow(icons::Kind::PreviousPage, QStringLiteral("previous page"),
            &PaginatedDataTableCustom::previousPage);
        m_next
            = arrow(icons::Kind::NextPage, QStringLiteral("next page"), &PaginatedDataTableCustom::nextPage);
        m_footer->setFixedHeight(headingRowHeight);
        static_cast<QVBoxLayout*>(layout())->addWidget(m_footer);
        // The rows were built before the footer existed, so its text and buttons are filled in
        // now.
        updateFooter();
    }
    if (m_footer)
        m_footer->setVisible(visible);
}

QString PaginatedDataTableCustom::footerText() const
{
    // Positions are shown counting from 1: with 23 rows, 10 a page and first row 20, the text
    // reads 21–23 of 23. An empty table reads 0–0 of 0.
    const int first = m_rowCount == 0 ? 0 : m_firstRowIndex + 1;
    const int last = std::min(m_firstRowIndex + m_rowsPerPage, m_rowCount);
    return QStringLiteral("%1\u2013%2 of %3").arg(first).arg(last).arg(m_rowCount);
}

void PaginatedDataTableCustom::firstPage()
{
    if (m_firstRowIndex == 0)
        return;
    m_firstRowIndex = 0;
    rebuild();
}

void PaginatedDataTableCustom::previousPage()
{
    if (m_firstRowIndex <= 0)
        return;
    // The first row need not be a multiple of the page size, as setArguments can change that size.
    // From row 5 with pages of 10 this goes to 0, not -5.
    m_firstRowIndex = std::max(0, m_firstRowIndex - m_rowsPerPage);
    rebuild();
}

void PaginatedDataTableCustom::nextPage()
{
    // With 20 rows and 10 a page, first row 10 is the last page, as 10 + 10 reaches the count. A
    // page size of 0 or less could not advance at all.
    if (m_rowsPerPage <= 0 || m_firstRowIndex + m_rowsPerPage >= m_rowCount)
        return;
    m_firstRowIndex += m_rowsPerPage;
    rebuild();
}

// Does nothing until a footer exists, so rebuild can call it for every table.
void PaginatedDataTableCustom::updateFooter()
{
    if (!m_footer)
        return;
    m_footerLabel->setText(footerText());
    m_previous->setEnabled(m_firstRowIndex > 0);
    m_next->setEnabled(m_firstRowIndex + m_rowsPerPage < m_rowCount);
}

// `row` counts from the top of the page, without the heading. Both a blank row and a row out of
// range give an empty list. The widgets belong to the current canvas, so the pointers must not be
// kept across a rebuild.
QList<QWidget*> PaginatedDataTableCustom::rowWidgets(int row) const
{
    return row >= 0 && row < m_rowWidgets.size() ? m_rowWidgets[row] : QList<QWidget*>();
}

// Only a column with onSort gets a button; the others get a plain label. The widget is returned
// without a parent, and the caller has to give it one.
QWidget* PaginatedDataTableCustom::buildHeading(int column)
{
    const DataColumn& c = m_columns[column];
    QFont f = font();
    f.setPixelSize(c.textSize);
    if (!c.onSort) {
        auto* label = new QLabel(c.label);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.color)));
        return label;
    }
    auto* heading = new QToolButton;
    heading->setText(c.label);
    heading->setAccessibleName(c.label);
    heading->setFont(f);
    heading->setAutoRaise(true);
    heading->setCursor(Qt::PointingHandCursor);
    heading->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    heading->setLayoutDirection(Qt::RightToLeft); // the arrow after the label
    heading->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; color: %1; }").arg(css(c.color)));
    if (column == m_sortColumnIndex) {
        heading->setIcon(
            icons::icon(m_sortAscending ? icons::Kind::ArrowUpward : icons::Kind::ArrowDownward));
        heading->setIconSize(QSize(16, 16));
    }
    // The handler is copied because m_columns may be replaced by setArguments while the handler is
    // running.
    auto onSort = c.onSort;
    connect(heading, &QToolButton::clicked, this, [this, column, onSort] {
        // Tapping the sorted column flips its direction; any other column starts ascending.
        const bool ascending = column == m_sortColumnIndex ? !m_sortAscending : true;
        onSort(column, ascending);
    });
    return heading;
}

// Without a list of icons the cell is a single label or text button, and a lone icon gets no tap
// action even if onTap is set. With icons, a box holds one button for each, and the text, if there
// is one, before or after them.
QWidget* PaginatedDataTableCustom::buildCell(const DataCell& cell, QWidget* parent) const
{
    if (cell.icons.isEmpty())
        return cell.icon.isNull() ? textCell(cell, parent) : new CellLabel(cell, parent);
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(cell.iconSpacing);
    QWidget* text = cell.text.isEmpty() ? nullptr : textCell(cell, box);
    if (text && cell.iconsAfterText)
        row->addWidget(text);
    for (const CellIcon& icon : cell.icons) {
        auto* button = new QToolButton(box);
        button->setIcon(icon.icon);
        button->setIconSize(QSize(icon.size, icon.size));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(icon.name);
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        // The box is the connection's context, so the tap action is disconnected when the cell is
        // destroyed.
        if (icon.onTap)
            connect(button, &QToolButton::clicked, box, icon.onTap);
        row->addWidget(button);
    }
    if (text && !cell.iconsAfterText)
        row->addWidget(text);
    return box;
}

// Builds the page on a new canvas and then swaps it in. m_rowKinds, m_rowWidgets and the canvas's
// backgrounds gain one entry for every row slot, blank ones included, so that one index fits them
// all; backgrounds has the heading as an extra first entry.
void PaginatedDataTableCustom::rebuild()
{
    auto* canvas = new TableCanvas(m_scroll);
    QGridLayout* grid = canvas->grid;
    const int columns = int(m_columns.size());
    for (int c = 0; c < columns; ++c) {
        QWidget* heading = buildHeading(c);
        heading->setParent(canvas);
        grid->addWidget(heading, 0, c, Qt::AlignLeft | Qt::AlignVCenter);
    }
    grid->setRowMinimumHeight(0, headingRowHeight);
    // An invalid colour leaves the heading on the white ground and keeps data rows aligned with
    // their grid rows, which start at 1.
    canvas->backgrounds.append(QColor());

    m_rowKinds.clear();
    m_rowWidgets.clear();
    bool progressPlaced = false;
    // Runs over every slot of the page, even past the last row, so a short page keeps its full
    // height. With first row 20, 10 a page and 23 rows, grid rows 1 to 3 hold data and 4 to 10 are
    // blank.
    for (int i = m_firstRowIndex; i < m_firstRowIndex + m_rowsPerPage; ++i) {
        const int gridRow = i - m_firstRowIndex + 1;
        grid->setRowMinimumHeight(gridRow, dataRowHeight);
        std::optional<DataRow> row;
        if (i < m_rowCount) {
            auto cached = m_rowCache.find(i);
            // Each row is asked for once and the answer kept, an empty one too. A row still
            // loading therefore stays a spinner or blank until the source signals a change.
            if (cached == m_rowCache.end())
                cached = m_rowCache.emplace(i, m_source ? m_source->getRow(i) : std::nullopt).first;
            row = cached->second;
        }
        QList<QWidget*> widgets;
        if (row) {
            m_rowKinds.append(RowKind::Data);
            canvas->backgrounds.append(row->background);
            // A row with fewer cells than columns leaves the rest empty, and cells beyond the last
            // column are dropped.
            for (int c = 0; c < columns && c < row->cells.size(); ++c) {
                QWidget* cell = buildCell(row->cells[c], canvas);
                // A taller cell would stretch its grid row and push the rows below off their
                // painted bands.
                cell->setMaximumHeight(dataRowHeight);
                grid->addWidget(cell, gridRow, c, Qt::AlignLeft | Qt::AlignVCenter);
                widgets.append(cell);
            }
        } else if (i < m_rowCount && !progressPlaced) {
            // Only the first missing row of a page spins; later ones stay blank.
            progressPlaced = true;
            m_rowKinds.append(RowKind::Progress);
            canvas->backgrounds.append(QColor());
            for (int c = 0; c < columns; ++c) {
                auto* spinner = new Spinner(canvas);
                grid->addWidget(spinner, gridRow, c, Qt::AlignLeft | Qt::AlignVCenter);
                widgets.append(spinner);
            }
        } else {
            m_rowKinds.append(RowKind::Blank);
            canvas->backgrounds.append(QColor());
        }
        m_rowWidgets.append(widgets);
    }
    // Grid rows without widgets keep their height only while some cell stands in them.
    const int rows = m_rowsPerPage + 1;
    canvas->setMinimumHeight(headingRowHeight + dataRowHeight * m_rowsPerPage);
    // The extra row after the last takes up any surplus height, which would otherwise spread over
    // the rows and part them from their backgrounds.
    grid->setRowStretch(rows, 1);

    // The old canvas is taken out first because setWidget deletes the widget it replaces at once.
    // A rebuild can start from a tap on a heading or cell of that canvas, so it has to survive
    // until control returns to the event loop, hence deleteLater.
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(canvas);
    canvas->show(); // at once: a table on screen must not show an empty page meanwhile
    m_canvas = canvas;
    if (old)
        old->deleteLater();
    // As high as the rows, plus the horizontal bar when the table is wider than the card.
    m_scroll->setFixedHeight(canvas->minimumHeight() + m_scroll->horizontalScrollBar()->sizeHint().height());
    updateFooter();
}
