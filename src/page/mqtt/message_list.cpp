/*
 * Draws a list of received messages as cards and measures only the rows it needs. The scroll
 * position is the top row and the pixels of it scrolled out; scrolling goes through setPosition,
 * which clamps it and mirrors it to the scroll bar, and moves of the bar come back through
 * scrollContentsBy. Painting and hit testing walk the rows on screen with forEachVisible, whose
 * heights come from a cache that layoutOf fills. Selected text is one range within one record.
 * When the model or the width changes, outdated measures must be dropped before the position is
 * clamped again.
 */
#include "page/mqtt/message_list.h"

#include "page/mqtt/message_list_accessible.h"
#include "widgets/icons.h"
#include "widgets/palette_colors.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace palette_colors;

namespace {

constexpr int kMargin = 5; // around a card
constexpr int kPadding = 10; // inside a card
constexpr int kTimeHeight = 20;
constexpr int kTextGap = 4; // between the time line and the record
constexpr int kIconSize = 15;
constexpr int kTimeWidth = 200;
// Heights are kept for the rows scrolled through lately, dropped whole when full and measured
// again as they are drawn.
constexpr int kHeightsKept = 50000;
// A laid-out text costs something however short it is.
constexpr qsizetype kLayoutOverheadChars = 64;
// Word wrapping looks ahead from every line it fills to the next place a line may break, so a
// run without one (Base64, a hex dump) costs the square of its length: a card holding a run
// longer than this wraps anywhere.
constexpr qsizetype kLongestWordRun = 2048;

QFont timeFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(14);
    font.setBold(true);
    return font;
}

QFont recordFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(13);
    return font;
}

QFont moreFont(const QFont& base)
{
    QFont font = recordFont(base);
    font.setItalic(true);
    return font;
}

// Measures the stretches between allowed line breaks and gives up word wrapping at the first one
// over kLongestWordRun. The end of the text counts as a boundary, so a long run there is found
// too.
QTextOption::WrapMode wrapModeFor(const QString& text)
{
    if (text.size() <= kLongestWordRun)
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - last > kLongestWordRun)
            return QTextOption::WrapAnywhere;
        last = at;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// The record as laid out: line breaks break the line, character for character, so positions in
// the layout are positions in the record.
QString displayText(const QString& record)
{
    QString text = record;
    // CR LF must break the line once yet stay two characters: "a\r\nb" becomes a, a zero-width
    // space, a line separator, b. Going forward, the LF is not yet replaced when the CR before it
    // looks ahead.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            text[i] = QChar::LineSeparator;
        else if (text[i] == QLatin1Char('\r'))
            text[i] = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QChar(0x200B)
                                                                              : QChar::LineSeparator;
    }
    return text;
}

QRect cardOf(const QRect& row)
{
    return row.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

} // namespace

// One card's record laid out at the list's width, with its time line.
struct MqttMessageList::TextLayout {
    QTextLayout text; // what the card shows of its record
    QString time;
    qsizetype length = 0; // of the whole record
    qsizetype shown = 0; // of it laid out
    QString more; // the line under a cut record, else empty
    int moreTop = 0; // where that line lies below the text's top
    int height = 0; // of the whole row
    qsizetype cost() const { return shown + kLayoutOverheadChars; }
};

MqttMessageList::MqttMessageList(::Box* box, QWidget* parent)
    : QAbstractItemView(parent)
    , m_model(new MqttMessageModel(box, this))
    , m_copyIcon(icons::icon(icons::Kind::Copy, blueGrey))
{
    installMessageListAccessible();
    setObjectName(QStringLiteral("messageList"));
    setAccessibleName(QStringLiteral("received messages"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Always there, so the width the records are wrapped to does not depend on their heights.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A press starts a text selection where it lands: the list must not scroll under it.
    setAutoScroll(false);
    viewport()->setMouseTracking(true);
    setModel(m_model);
    // Rows can be measured again only now that they are gone from the model; rowsAboutToBeRemoved
    // has already moved the position and the selection. The move by 0 pixels clamps the position
    // to the shorter list.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        forgetMeasures();
        scrollByPixels(0);
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &MqttMessageList::onSliderAction);
}

MqttMessageList::~MqttMessageList() = default;

QRect MqttMessageList::copyIconRect(const QRect& card)
{
    const QRect inner = cardOf(card);
    return QRect(inner.left() + kPadding + kTimeWidth, inner.top() + kPadding + (kTimeHeight - kIconSize) / 2,
        kIconSize, kIconSize);
}

// Must match the height summed up in layoutOf: a row 100 high leaves 46 for the text, after 30 for
// margins and padding, 20 for the time line and 4 for the gap.
QRect MqttMessageList::textRect(const QRect& card)
{
    const QRect inner = cardOf(card).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const int top = inner.top() + kTimeHeight + kTextGap;
    return QRect(inner.left(), top, inner.width(), std::max(0, inner.bottom() + 1 - top));
}

QString MqttMessageList::record(int row) const
{
    return m_model->index(row, 0).data().toString();
}

int MqttMessageList::textWidth() const
{
    return std::max(1, viewport()->width() - 2 * (kMargin + kPadding));
}

qsizetype MqttMessageList::recordLength(int row) const
{
    return layoutOf(row)->length;
}

// Returns the kept layout or builds one, which also records the row's height. Building may drop
// the other layouts, even in the middle of painting; the shared pointer keeps one already handed
// out alive.
std::shared_ptr<MqttMessageList::TextLayout> MqttMessageList::layoutOf(int row) const
{
    if (auto found = m_layouts.constFind(row); found != m_layouts.cend())
        return *found;
    auto laid = std::make_shared<TextLayout>();
    const MqttMessageModel::Card card = m_model->card(row);
    laid->time = card.time;
    laid->length = card.length;
    laid->shown = card.shown.size();
    const QString text = displayText(card.shown);
    laid->text.setText(text);
    laid->text.setFont(recordFont(font()));
    QTextOption wrap;
    wrap.setWrapMode(wrapModeFor(text));
    laid->text.setTextOption(wrap);
    laid->text.setCacheEnabled(true);
    const int width = textWidth();
    qreal y = 0;
    laid->text.beginLayout();
    for (QTextLine line = laid->text.createLine(); line.isValid(); line = laid->text.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    laid->text.endLayout();
    // Rounded up so the last line is not cut off, and at least one line high, so an empty record
    // still gets a card of normal height.
    int textHeight = std::max(int(std::ceil(y)), QFontMetrics(recordFont(font())).height());
    if (card.cut()) {
        laid->more = card.moreText();
        laid->moreTop = textHeight + kTextGap;
        textHeight = laid->moreTop + QFontMetrics(moreFont(font())).height();
    }
    laid->height = 2 * (kMargin + kPadding) + kTimeHeight + kTextGap + textHeight;
    if (m_heights.size() >= kHeightsKept)
        m_heights.clear();
    m_heights.insert(row, laid->height);
    // Cleared before the insert, so the newest layout is kept even if it alone exceeds the limit,
    // and m_layoutChars remains the sum of the costs in m_layouts.
    if (m_layoutChars + laid->cost() > kLaidOutCharsKept) {
        m_layouts.clear();
        m_layoutChars = 0;
    }
    m_layouts.insert(row, laid);
    m_layoutChars += laid->cost();
    return laid;
}

// A row whose layout was dropped can still answer from m_heights without being laid out again.
int MqttMessageList::rowHeight(int row) const
{
    if (auto found = m_heights.constFind(row); found != m_heights.cend())
        return *found;
    return layoutOf(row)->height;
}

void MqttMessageList::forgetMeasures()
{
    m_heights.clear();
    m_layouts.clear();
    m_layoutChars = 0;
}

int MqttMessageList::lineStep() const
{
    return QFontMetrics(recordFont(font())).lineSpacing();
}

// Gives `visit` each row on screen with its rectangle in viewport coordinates, the first one
// starting at -m_offset. `visit` returns false to stop, which also spares measuring the rows
// below.
template <typename F> void MqttMessageList::forEachVisible(F&& visit) const
{
    const int rows = m_model->rowCount();
    const int width = viewport()->width();
    const int bottom = viewport()->height();
    int y = -m_offset;
    for (int row = m_top; row < rows && y < bottom; ++row) {
        const int height = rowHeight(row);
        if (!visit(row, QRect(0, y, width, height)))
            return;
        y += height;
    }
}

// The position at which the last row ends at the bottom of the view. With a view of 300 and last
// rows of 150, 120 and 100, the sum from the end reaches 370 at the row of 150, which becomes the
// top row with 70 scrolled out. A list shorter than the view gives row 0, offset 0.
std::pair<int, int> MqttMessageList::bottomPosition() const
{
    const int view = viewport()->height();
    int filled = 0;
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        filled += rowHeight(row);
        if (filled >= view)
            return { row, filled - view };
    }
    return { 0, 0 };
}

// Steps over whole rows until the offset falls inside one. From row 5, offset 10, a move of -50
// gives -40; row 4, 100 high, turns that into row 4, offset 60. A move of 0 puts the position
// right after rows or heights have changed.
void MqttMessageList::scrollByPixels(int dy)
{
    const int rows = m_model->rowCount();
    // After the last rows are removed, m_top can equal the new row count.
    int row = std::min(m_top, std::max(0, rows - 1));
    qint64 offset = qint64(m_offset) + dy;
    while (offset < 0 && row > 0)
        offset += rowHeight(--row);
    offset = std::max<qint64>(0, offset);
    while (row < rows - 1 && offset >= rowHeight(row))
        offset -= rowHeight(row++);
    setPosition(row, int(offset));
}

void MqttMessageList::setPosition(int row, int offset)
{
    const auto [bottomRow, bottomOffset] = bottomPosition();
    if (row > bottomRow || (row == bottomRow && offset > bottomOffset)) {
        row = bottomRow;
        offset = bottomOffset;
    }
    row = std::max(0, row);
    offset = std::max(0, offset);
    // Compared after clamping, so scrolling against either end does not count as a move.
    if (row != m_top || offset != m_offset)
        ++m_moves;
    m_top = row;
    m_offset = offset;
    publishPosition(bottomRow, bottomOffset);
    viewport()->update();
}

// 4,000,000 rows get 2147483647 / 4000001 = 536 units each, 2,144,000,000 in all, which still fits
// an int. The + 1 also keeps an empty list from dividing by zero.
int MqttMessageList::barUnitsPerRow() const
{
    // As fine as the bar can use, and a million rows still within its range.
    return int(
        std::clamp<qint64>(std::numeric_limits<int>::max() / (qint64(m_model->rowCount()) + 1), 1, 1024));
}

// At 1024 units per row, row 3 with 50 of its 200 pixels scrolled out gives 3 * 1024 + 50 * 1024 /
// 200 = 3328. scrollContentsBy does the reverse.
int MqttMessageList::barValue(int row, int offset) const
{
    if (row >= m_model->rowCount())
        return 0; // an empty list: nothing to measure
    const int units = barUnitsPerRow();
    return row * units + int(qint64(offset) * units / std::max(1, rowHeight(row)));
}

void MqttMessageList::publishPosition(int bottomRow, int bottomOffset)
{
    // The bar counts rows, each in the same number of units, and the part of a row scrolled out
    // in fractions of them: its handle can take the list to any pixel of a card taller than the
    // view, and to the top again from the end, while no row but those on screen and at the end
    // is ever measured.
    const int units = barUnitsPerRow();
    qint64 shown = 0;
    const int view = viewport()->height();
    forEachVisible([&](int, const QRect& rect) {
        // Only the part inside the view counts, so a half visible card adds half its units to the
        // page step.
        const int seen = std::min(rect.bottom() + 1, view) - std::max(rect.top(), 0);
        shown += qint64(std::max(0, seen)) * units / std::max(1, rect.height());
        return true;
    });
    QScrollBar* bar = verticalScrollBar();
    const int end = barValue(bottomRow, bottomOffset);
    const bool atBottom = m_top == bottomRow && m_offset == bottomOffset;
    // Moved by the bar itself: its handle stays where it was put, the list a pixel off at most.
    const int value = atBottom ? end : m_fromBar ? std::min(bar->value(), end) : barValue(m_top, m_offset);
    // Changing the bar calls scrollContentsBy; the flag makes that return at once, or the rounded
    // value would be read back as a new position.
    m_publishing = true;
    bar->setRange(0, end);
    bar->setPageStep(int(std::clamp<qint64>(shown, 1, std::numeric_limits<int>::max())));
    bar->setSingleStep(std::max(1, units / 8));
    bar->setValue(value);
    m_publishing = false;
}

// The bar sends this signal before it applies its own step. Scrolling here ends in
// publishPosition, whose setValue replaces the value the bar was about to take, so steps and pages
// move by pixels and not by bar units.
void MqttMessageList::onSliderAction(int action)
{
    const int page = std::max(lineStep(), viewport()->height() - lineStep());
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return scrollByPixels(lineStep());
    case QAbstractSlider::SliderSingleStepSub:
        return scrollByPixels(-lineStep());
    case QAbstractSlider::SliderPageStepAdd:
        return scrollByPixels(page);
    case QAbstractSlider::SliderPageStepSub:
        return scrollByPixels(-page);
    default:
        return; // a drag or a jump to an end: the value decides (scrollContentsBy)
    }
}

// Handles a bar value not set by publishPosition, such as one from dragging the handle. At 1024
// units per row, 3328 is row 3 and 256 units into it, which is offset 50 in a card 200 high.
void MqttMessageList::scrollContentsBy(int, int)
{
    if (m_publishing)
        return;
    const QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    m_fromBar = true;
    // The maximum stands for the exact bottom, which a value rounded to units could miss by some
    // pixels.
    if (value >= bar->maximum()) {
        const auto [row, offset] = bottomPosition();
        setPosition(row, offset);
    } else {
        const int units = barUnitsPerRow();
        const int row = std::min(value / units, std::max(0, m_model->rowCount() - 1));
        setPosition(row, int(qint64(value - row * units) * rowHeight(row) / units));
    }
    m_fromBar = false;
}

void MqttMessageList::updateGeometries()
{
    // Wrapping depends on the width, so a change in height alone keeps the measures. They must go
    // before scrollByPixels, which would otherwise clamp with heights of the old width.
    if (viewport()->width() != m_measuredWidth) {
        forgetMeasures();
        m_measuredWidth = viewport()->width();
    }
    scrollByPixels(0);
    QAbstractItemView::updateGeometries();
}

void MqttMessageList::reset()
{
    QAbstractItemView::reset();
    forgetMeasures();
    m_top = 0;
    m_offset = 0;
    // Counted even if the list already stood at the top, since the rows there may be different
    // ones now.
    ++m_moves;
    m_selection = {};
    m_selecting = false;
    updateGeometries();
}

// Rows added at the end leave the position and the measures as they are. Rows inserted at or above
// the top row push it down, so the same cards stay on screen: 2 rows inserted at 0 turn m_top 3
// into 5.
void MqttMessageList::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    const int added = end - start + 1;
    if (end + 1 < m_model->rowCount()) {
        // Not after the last row: what was measured moved.
        forgetMeasures();
        if (start <= m_top)
            m_top += added;
        if (m_selection.row >= start)
            m_selection.row += added;
    }
    updateGeometries();
}

// The model still holds the rows here, so only row numbers are moved. Removing rows 2 to 4 turns a
// top row of 6 into 3. A top row of 3 goes itself, and the row after the gap takes its place as
// row 2, with nothing scrolled out.
void MqttMessageList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    const int removed = end - start + 1;
    if (end < m_top) {
        m_top -= removed;
    } else if (start <= m_top) {
        m_top = start;
        m_offset = 0;
    }
    if (m_selection.row > end)
        m_selection.row -= removed;
    else if (m_selection.row >= start)
        m_selection = {};
}

// Only the changed rows lose their measures. A selection in one of them is dropped, because its
// positions count characters of the old text.
void MqttMessageList::dataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        m_heights.remove(row);
        if (const std::shared_ptr<TextLayout> laid = m_layouts.take(row))
            m_layoutChars -= laid->cost();
    }
    if (m_selection.row >= topLeft.row() && m_selection.row <= bottomRight.row())
        m_selection = {};
    updateGeometries();
}

void MqttMessageList::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

qsizetype MqttMessageList::laidOutChars() const
{
    qsizetype chars = 0;
    for (const std::shared_ptr<TextLayout>& laid : std::as_const(m_layouts))
        chars += laid->text.text().size();
    return chars;
}

QList<int> MqttMessageList::rowsOnScreen() const
{
    QList<int> rows;
    forEachVisible([&rows](int row, const QRect&) {
        rows.append(row);
        return true;
    });
    return rows;
}

// A row that is not on screen gives an empty rectangle, since its place would depend on the
// heights of all rows in between; callers have to allow for that.
QRect MqttMessageList::visualRect(const QModelIndex& index) const
{
    QRect found;
    if (index.isValid() && index.model() == m_model && index.row() >= m_top) {
        forEachVisible([&](int row, const QRect& rect) {
            if (row == index.row())
                found = rect;
            return row < index.row();
        });
    }
    return found;
}

QModelIndex MqttMessageList::indexAt(const QPoint& point) const
{
    int hit = -1;
    forEachVisible([&](int row, const QRect& rect) {
        if (rect.contains(point))
            hit = row;
        return hit < 0;
    });
    return hit < 0 ? QModelIndex() : m_model->index(hit, 0);
}

// Walks up from the target until enough pixels lie above it. To put a card of 100 at the bottom of
// a view of 300, 200 are needed: rows of 80 and 150 above it make 230, so the upper one becomes
// the top row with 30 scrolled out.
void MqttMessageList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    const int target = index.row();
    const int view = viewport()->height();
    const int height = rowHeight(target);
    if (hint == EnsureVisible) {
        const QRect rect = visualRect(index);
        if (rect.isValid() && rect.top() >= 0 && rect.bottom() < view)
            return;
        // A card above the view, or cut at its top, goes to the top, and one below goes to the
        // bottom. A card at least as high as the view goes to the top, so that its beginning is in
        // sight.
        const bool above = target < m_top || (target == m_top && m_offset > 0);
        hint = above || height >= view ? PositionAtTop : PositionAtBottom;
    }
    // How much of the list lies above the target's top edge once it is placed.
    int above = 0;
    if (hint == PositionAtBottom)
        above = view - height;
    else if (hint == PositionAtCenter)
        above = (view - height) / 2;
    // The card starts at or above the view's top edge. For a card of 500 at the bottom of a view
    // of 300, `above` is -200, so 200 are scrolled out and its end is in sight.
    if (above <= 0)
        return setPosition(target, std::min(-above, std::max(0, height - 1)));
    int row = target;
    int filled = 0;
    while (filled < above && row > 0)
        filled += rowHeight(--row);
    setPosition(row, std::max(0, filled - above));
}

void MqttMessageList::keyboardSearch(const QString&)
{
    // Typing does not look for a card: that would read every record of a long list.
}

// Without a current card, the top one on screen is the start. Actions not listed, such as page
// moves, keep the row, and the clamp holds a step at either end inside the list.
QModelIndex MqttMessageList::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return {};
    const int current = currentIndex().isValid() ? currentIndex().row() : m_top;
    int row = current;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    default:
        break;
    }
    return m_model->index(std::clamp(row, 0, rows - 1), 0);
}

void MqttMessageList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelection chosen;
    forEachVisible([&](int row, const QRect& card) {
        if (card.intersects(rect))
            chosen.select(m_model->index(row, 0), m_model->index(row, 0));
        return true;
    });
    selectionModel()->select(chosen, command);
}

QRegion MqttMessageList::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QModelIndex& index : selection.indexes())
        region += visualRect(index);
    return region;
}

void MqttMessageList::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont time = timeFont(font());
    const QFont text = recordFont(font());
    QTextCharFormat selected;
    selected.setBackground(palette().highlight());
    selected.setForeground(palette().highlightedText());
    forEachVisible([&](int row, const QRect& rect) {
        // A known height does not mean the layout is still kept, so it may be built again here.
        const std::shared_ptr<TextLayout> laid = layoutOf(row);
        const QRect card = cardOf(rect);
        QPainterPath shape;
        shape.addRoundedRect(card, 8, 8);
        painter.fillPath(shape, withOpacity(lightGrey, 0.6));

        const QRect inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        painter.setPen(black);
        painter.setFont(time);
        painter.drawText(QRect(inner.left(), inner.top(), kTimeWidth, kTimeHeight),
            Qt::AlignLeft | Qt::AlignVCenter, laid->time);
        m_copyIcon.paint(&painter, copyIconRect(rect));

        QList<QTextLayout::FormatRange> selection;
        bool moreSelected = false;
        // The selection counts characters of the whole record and may reach past those laid out.
        // With 3000 shown, a selection from 2900 to 4000 highlights 100 characters and also the
        // line under the text, which stands for the rest.
        if (row == m_selection.row && m_selection.anchor != m_selection.cursor) {
            const qsizetype from = std::min(m_selection.anchor, m_selection.cursor);
            const qsizetype to = std::max(m_selection.anchor, m_selection.cursor);
            if (from < laid->shown)
                selection.append({ int(from), int(std::min(to, laid->shown) - from), selected });
            moreSelected = to > laid->shown; // the part of the record not shown
        }
        const QRect textArea = textRect(rect);
        painter.setFont(text);
        painter.setPen(nearBlack);
        // The clip rectangle spares drawing the lines of a tall card that lie outside the view.
        laid->text.draw(&painter, textArea.topLeft(), selection, rect.intersected(viewport()->rect()));
        if (!laid->more.isEmpty()) {
            const QFont more = moreFont(font());
            const QRect line(textArea.left(), textArea.top() + laid->moreTop,
                QFontMetrics(more).horizontalAdvance(laid->more), QFontMetrics(more).height());
            if (moreSelected)
                painter.fillRect(line, palette().highlight());
            painter.setFont(more);
            painter.setPen(moreSelected ? palette().highlightedText().color() : blueGrey);
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, laid->more);
        }
        return true;
    });
}

// Pixel deltas are used as they come. Otherwise 120 is one notch: at 3 lines a notch and 16 pixels
// a line, -120 scrolls down by 48. Dividing last lets parts of a notch count.
void MqttMessageList::wheelEvent(QWheelEvent* event)
{
    const QPoint pixels = event->pixelDelta();
    const int dy = !pixels.isNull()
        ? -pixels.y()
        : -event->angleDelta().y() * QApplication::wheelScrollLines() * lineStep() / 120;
    scrollByPixels(dy);
    event->accept();
}

void MqttMessageList::keyPressEvent(QKeyEvent* event)
{
    const int page = std::max(lineStep(), viewport()->height() - lineStep());
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (event->matches(QKeySequence::SelectAll)) {
        // Selects all of one record, not of the list: the one with the selection, else the current
        // card. With neither, nothing is selected.
        const int row = m_selection.row >= 0 ? m_selection.row
            : currentIndex().isValid()       ? currentIndex().row()
                                             : -1;
        if (row >= 0)
            selectText(row, 0, int(recordLength(row)));
    } else if (event->key() == Qt::Key_Down) {
        scrollByPixels(lineStep());
    } else if (event->key() == Qt::Key_Up) {
        scrollByPixels(-lineStep());
    } else if (event->key() == Qt::Key_PageDown) {
        scrollByPixels(page);
    } else if (event->key() == Qt::Key_PageUp) {
        scrollByPixels(-page);
    } else if (event->key() == Qt::Key_Home) {
        setPosition(0, 0);
    } else if (event->key() == Qt::Key_End) {
        const auto [row, offset] = bottomPosition();
        setPosition(row, offset);
    } else {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Maps a viewport point to a position in the record: 0 above the text, the end of the laid out
// text below its last line. On the line under a cut record it is the full length, so a selection
// ending there takes in what the card does not show. `onCharacter` asks for the character under
// the point instead of the nearest gap between two.
int MqttMessageList::cursorAt(int row, const QRect& card, const QPoint& point, bool onCharacter) const
{
    const std::shared_ptr<TextLayout> laid = layoutOf(row);
    const QPointF local = point - textRect(card).topLeft();
    const QTextLayout& text = laid->text;
    if (!laid->more.isEmpty() && local.y() >= laid->moreTop)
        return int(laid->length); // on the line that stands for the rest of the record
    if (text.lineCount() == 0 || local.y() < 0)
        return 0;
    for (int n = 0; n < text.lineCount(); ++n) {
        const QTextLine line = text.lineAt(n);
        if (local.y() < line.y() + line.height())
            return line.xToCursor(
                local.x(), onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    }
    return int(text.text().size());
}

// Positions are clamped to the record; a row outside the list clears the selection. `start`
// becomes the anchor and may lie after `end`.
void MqttMessageList::selectText(int row, int start, int end)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_selection = {};
    } else {
        const int length = int(recordLength(row));
        m_selection = { row, std::clamp(start, 0, length), std::clamp(end, 0, length) };
    }
    viewport()->update();
}

bool MqttMessageList::hasSelectedText() const
{
    return m_selection.row >= 0 && m_selection.anchor != m_selection.cursor;
}

// Reads the record from the model and not the layout, so the text has its original line breaks and
// the part a cut card leaves out. This relies on displayText keeping every position.
QString MqttMessageList::selectedText() const
{
    if (!hasSelectedText())
        return {};
    const int from = std::min(m_selection.anchor, m_selection.cursor);
    return record(m_selection.row).mid(from, std::abs(m_selection.cursor - m_selection.anchor));
}

void MqttMessageList::copySelection()
{
    const QString text = selectedText();
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    emit copied(text);
}

void MqttMessageList::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    m_iconPressed = -1;
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    const QRect rect = visualRect(index);
    // The icon of 15 reacts in a square of 21. The copy waits for the release on the same icon, so
    // moving away first calls it off.
    if (copyIconRect(rect).adjusted(-3, -3, 3, 3).contains(point)) {
        m_iconPressed = index.row();
        return;
    }
    const int cursor = cursorAt(index.row(), rect, point);
    // Shift keeps the anchor and moves the other end, but only within the same card, since a
    // selection cannot span two records. A plain click makes both ends equal, which counts as
    // nothing selected.
    if ((event->modifiers() & Qt::ShiftModifier) && m_selection.row == index.row())
        m_selection.cursor = cursor;
    else
        m_selection = { index.row(), cursor, cursor };
    m_selecting = true;
    viewport()->update();
}

void MqttMessageList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_selecting) {
        QRect card;
        forEachVisible([&](int row, const QRect& rect) {
            if (row == m_selection.row)
                card = rect;
            return row < m_selection.row;
        });
        // The card is not found once it has been scrolled off the screen during the drag; the
        // selection then stays as it was.
        if (card.isValid()) {
            // A drag past the card's edge takes the text up to that end.
            const int cursor = point.y() >= card.bottom() ? int(recordLength(m_selection.row))
                : point.y() < textRect(card).top()        ? 0
                                                          : cursorAt(m_selection.row, card, point);
            if (cursor != m_selection.cursor) {
                m_selection.cursor = cursor;
                viewport()->update();
            }
        }
        return;
    }
    const QModelIndex index = indexAt(point);
    const bool overText = index.isValid() && textRect(visualRect(index)).contains(point);
    viewport()->setCursor(overText ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void MqttMessageList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_iconPressed >= 0 && event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(point);
        if (index.row() == m_iconPressed
            && copyIconRect(visualRect(index)).adjusted(-3, -3, 3, 3).contains(point)) {
            // Takes the whole record, even if the card shows only its beginning.
            const QString whole = record(index.row());
            QGuiApplication::clipboard()->setText(whole);
            emit copied(whole);
        }
        m_iconPressed = -1;
        return;
    }
    if (m_selecting && event->button() == Qt::LeftButton) {
        m_selecting = false;
        return;
    }
    QAbstractItemView::mouseReleaseEvent(event);
}

void MqttMessageList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const QRect rect = visualRect(index);
    if (event->button() != Qt::LeftButton || !index.isValid() || !textRect(rect).contains(point)) {
        QAbstractItemView::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer, in what the card shows.
    const QString text = layoutOf(index.row())->text.text();
    const int at = cursorAt(index.row(), rect, point, true);
    // True past the last character and on the line under a cut record, where there is no word to
    // select.
    if (at >= text.size()) {
        QAbstractItemView::mouseDoubleClickEvent(event);
        return;
    }
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at);
    const qsizetype start = words.isAtBoundary() ? at : words.toPreviousBoundary();
    // Finding the start moved the finder, so it is set back first. In "foo bar", position 5 gives
    // start 4 and end 7, which selects "bar".
    words.setPosition(at);
    const qsizetype next = words.toNextBoundary();
    const qsizetype end = next < 0 ? text.size() : next;
    selectText(index.row(), int(std::max<qsizetype>(0, start)), int(end));
    m_selecting = false;
}

void MqttMessageList::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, so the menu has to outlive this method and deletes itself when
    // closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QStringLiteral("Copy"), this, &MqttMessageList::copySelection);
    copy->setEnabled(hasSelectedText()); // the selection's ends say it; its text is read to copy only
    menu->popup(event->globalPos());
}
