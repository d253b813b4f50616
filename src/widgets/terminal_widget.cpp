/*
 * Runs a libvterm emulator and paints its screen as a grid of character cells. Bytes from the peer
 * are queued and written to the emulator in slices under a time budget; its callbacks then record
 * the cursor, the scrollback and the need for a repaint, which a timer merges into one update.
 * Keys, pastes and committed input-method text go the other way: the emulator encodes them into an
 * outgoing buffer, which is emitted as sendData after the emulator call has returned. Both
 * directions share one Private object, and the view's scroll offset must stay within the
 * scrollback's length.
 */
#include "widgets/terminal_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <deque>
#include <vector>
#include <vterm.h>

namespace {

constexpr int kFrameMs = 16; // at most one repaint per frame
constexpr int kSliceBudgetMs = 8; // output taken in per turn of the event loop, at most
constexpr qsizetype kSliceBytes = 16 * 1024;
constexpr qsizetype kTakeAtOnce = 64 * 1024; // a small feed with nothing queued is taken in at once
// libvterm puts this value in the first character of the cell to the right of a double-width
// character.
constexpr uint32_t kWideContinuation = 0xFFFFFFFF;

const QColor kDefaultForeground(0xCC, 0xCC, 0xCC);
const QColor kDefaultBackground(0x1E, 0x1E, 0x1E);

// The sixteen ANSI colours, xterm's own values.
constexpr uint8_t kAnsi[16][3] = {
    { 0x00, 0x00, 0x00 },
    { 0xCD, 0x00, 0x00 },
    { 0x00, 0xCD, 0x00 },
    { 0xCD, 0xCD, 0x00 },
    { 0x00, 0x00, 0xEE },
    { 0xCD, 0x00, 0xCD },
    { 0x00, 0xCD, 0xCD },
    { 0xE5, 0xE5, 0xE5 },
    { 0x7F, 0x7F, 0x7F },
    { 0xFF, 0x00, 0x00 },
    { 0x00, 0xFF, 0x00 },
    { 0xFF, 0xFF, 0x00 },
    { 0x5C, 0x5C, 0xFF },
    { 0xFF, 0x00, 0xFF },
    { 0x00, 0xFF, 0xFF },
    { 0xFF, 0xFF, 0xFF },
};

// A cell holds a base character and any combining marks, ended by a zero only when the array isn't
// full, so the loop needs both bounds. For example 'e', U+0301, 0 gives two code points.
QString cellText(const VTermScreenCell& cell)
{
    if (cell.chars[0] == kWideContinuation)
        return {};
    int n = 0;
    while (n < VTERM_MAX_CHARS_PER_CELL && cell.chars[n] != 0)
        ++n;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cell.chars), n);
}

// A row as text, the right halves of wide characters skipped and trailing blanks dropped.
QString lineOf(const std::vector<VTermScreenCell>& cells)
{
    QString text;
    for (const VTermScreenCell& cell : cells) {
        if (cell.chars[0] == kWideContinuation)
            continue;
        const QString s = cellText(cell);
        // An empty cell counts as a space so that later text keeps its column: 'a', empty, 'b'
        // becomes "a b".
        text += s.isEmpty() ? QStringLiteral(" ") : s;
    }
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

struct TerminalWidget::Private {
    TerminalWidget* q;
    VTerm* vt = nullptr;
    // The screen and the state belong to `vt` and go away with it; they are not freed separately.
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    // libvterm keeps a pointer to this table rather than a copy, so it has to live as long as the
    // emulator.
    VTermScreenCallbacks callbacks {};
    // Oldest line first. Each line keeps the width it had when it left the screen, so lengths can
    // differ from `columns` and from each other.
    std::deque<std::vector<VTermScreenCell>> scrollback;
    QByteArray pending;
    // Bytes of `pending` before this offset are already in the emulator; moving the offset avoids
    // shifting the array after each slice.
    qsizetype pendingOffset = 0;
    QByteArray outgoing;
    QTimer feedTimer;
    QTimer repaintTimer;
    // In screen coordinates, whatever the scroll offset is.
    VTermPos cursor { 0, 0 };
    bool cursorVisible = true;
    int scrollOffset = 0; // lines scrolled back into the scrollback
    int rows = 24;
    int columns = 80;
    QFont font;
    QFont boldFont;
    int cellWidth = 8;
    int cellHeight = 16;
    int ascent = 12;
    int paints = 0;

    explicit Private(TerminalWidget* owner)
        : q(owner)
    {
    }

    static Private* self(void* user) { return static_cast<Private*>(user); }

    // The damaged rectangle is ignored, since a repaint redraws the whole grid.
    static int onDamage(VTermRect, void* user)
    {
        self(user)->scheduleRepaint();
        return 1;
    }
    static int onMoveCursor(VTermPos pos, VTermPos, int visible, void* user)
    {
        self(user)->cursor = pos;
        self(user)->cursorVisible = visible != 0;
        self(user)->scheduleRepaint();
        return 1;
    }
    static int onTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            self(user)->cursorVisible = value->boolean != 0;
            self(user)->scheduleRepaint();
        }
        return 1;
    }
    static int onPushLine(int cols, const VTermScreenCell* cells, void* user)
    {
        auto& lines = self(user)->scrollback;
        // The cells are copied because the pointer is only good during the callback. Past the
        // limit the oldest line is dropped.
        lines.emplace_back(cells, cells + cols);
        if (lines.size() > size_t(kScrollbackLines))
            lines.pop_front();
        return 1;
    }
    // Hands the newest stored line back when the screen grows taller; 0 tells the emulator there
    // is none. The line is fitted to the current width: an 80-cell line asked for with 100 columns
    // gets blanks in columns 80 to 99, and a longer one is cut.
    static int onPopLine(int cols, VTermScreenCell* cells, void* user)
    {
        auto& lines = self(user)->scrollback;
        if (lines.empty())
            return 0;
        const std::vector<VTermScreenCell>& line = lines.back();
        VTermScreenCell blank {};
        blank.width = 1;
        blank.fg.type = VTERM_COLOR_DEFAULT_FG;
        blank.bg.type = VTERM_COLOR_DEFAULT_BG;
        for (int c = 0; c < cols; ++c)
            cells[c] = c < int(line.size()) ? line[size_t(c)] : blank;
        // `line` refers into the deque, so it can be removed only after the copy.
        lines.pop_back();
        return 1;
    }
    static void onOutput(const char* bytes, size_t length, void* user)
    {
        // This runs inside a libvterm call, so the bytes are only stored. Emitting here would let
        // a slot call back into an emulator that is still working.
        self(user)->outgoing.append(bytes, qsizetype(length));
    }

    void scheduleRepaint()
    {
        // A running timer is left alone; restarting it on each change would put off the repaint
        // for as long as output kept coming.
        if (!repaintTimer.isActive())
            repaintTimer.start();
    }

    void flushOutgoing()
    {
        if (outgoing.isEmpty())
            return;
        // The buffer is emptied before the signal, so bytes produced by a slot collect in a fresh
        // buffer and nothing is sent twice.
        const QByteArray bytes = std::exchange(outgoing, {});
        emit q->sendData(bytes);
    }

    void write(const char* bytes, qsizetype length) { vterm_input_write(vt, bytes, size_t(length)); }

    // Takes in queued output until the budget is spent; the rest waits for the next turn.
    void takeIn(int budgetMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (pendingOffset < pending.size()) {
            const qsizetype slice = std::min(kSliceBytes, pending.size() - pendingOffset);
            write(pending.constData() + pendingOffset, slice);
            pendingOffset += slice;
            // The clock is read after a slice, so each turn makes progress even when one slice
            // uses up the budget. A negative budget runs to the end of the queue.
            if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
                break;
        }
        if (pendingOffset >= pending.size()) {
            pending.clear();
            pendingOffset = 0;
            feedTimer.stop();
        } else {
            // Used bytes are cut off only once they pass 256 KB, as each removal moves the whole
            // rest of the queue.
            if (pendingOffset > 4 * kTakeAtOnce) {
                pending.remove(0, pendingOffset);
                pendingOffset = 0;
            }
            feedTimer.start();
        }
        // Damage is merged and held back by the emulator until this flush, which is what leads to
        // onDamage and a repaint.
        vterm_screen_flush_damage(screen);
        scrollOffset = std::min(scrollOffset, int(scrollback.size()));
        // Done last, when the queue and the emulator are consistent, because a slot on sendData
        // may feed more output straight away.
        flushOutgoing();
    }

    VTermScreenCell screenCell(int row, int column) const
    {
        VTermScreenCell cell {};
        vterm_screen_get_cell(screen, VTermPos { row, column }, &cell);
        return cell;
    }

    // Row of the view: scrollback lines above the screen while scrolled back.
    VTermScreenCell viewCell(int viewRow, int column) const
    {
        // With an offset of 3, view row 0 gives -3, the third newest scrollback line, and view row
        // 3 gives screen row 0. The negative value wraps when cast to size_t, and adding the size
        // wraps it back to size - 3. This needs scrollOffset to be no larger than the scrollback.
        const int line = viewRow - scrollOffset;
        if (line >= 0)
            return screenCell(line, column);
        const auto& stored = scrollback[scrollback.size() + size_t(line)];
        if (column < int(stored.size()))
            return stored[size_t(column)];
        VTermScreenCell blank {};
        blank.width = 1;
        blank.fg.type = VTERM_COLOR_DEFAULT_FG;
        blank.bg.type = VTERM_COLOR_DEFAULT_BG;
        return blank;
    }

    QColor color(VTermColor c, bool foreground) const
    {
        // Defaults are tested first because the conversion below strips the default marks. It
        // works in place, on this method's own copy of the colour.
        if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&c))
            return kDefaultForeground;
        if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c))
            return kDefaultBackground;
        vterm_screen_convert_color_to_rgb(screen, &c);
        return QColor(c.rgb.red, c.rgb.green, c.rgb.blue);
    }

    // Reverse video is reported as a flag and the colours stay unswapped, whereas paintEvent swaps
    // them.
    Cell describe(const VTermScreenCell& cell) const
    {
        Cell out;
        out.text = cellText(cell);
        out.width = cell.chars[0] == kWideContinuation ? 0 : cell.width;
        out.foreground = color(cell.fg, true);
        out.background = color(cell.bg, false);
        out.bold = cell.attrs.bold;
        out.italic = cell.attrs.italic;
        out.underline = cell.attrs.underline != VTERM_UNDERLINE_OFF;
        out.reverse = cell.attrs.reverse;
        return out;
    }

    // Lines get a fifth more height than the font asks for, shared above and below: a font height
    // of 20 gives cells of 24 and moves the baseline down by 2. The minimum of 1 protects the
    // divisions in resizeEvent.
    void measure()
    {
        const QFontMetrics metrics(font);
        cellWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
        cellHeight = std::max(1, qRound(metrics.height() * 1.2));
        ascent = metrics.ascent() + (cellHeight - metrics.height()) / 2;
    }

    void setSize(int newRows, int newColumns)
    {
        rows = newRows;
        columns = newColumns;
        // The resize can call onPushLine and onPopLine before it returns, so the scrollback's
        // length may change here.
        vterm_set_size(vt, rows, columns);
        vterm_screen_flush_damage(screen);
    }
};

TerminalWidget::TerminalWidget(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(this))
{
    d->vt = vterm_new(d->rows, d->columns);
    vterm_set_utf8(d->vt, 1);
    vterm_output_set_callback(d->vt, &Private::onOutput, d.get());
    d->state = vterm_obtain_state(d->vt);
    d->screen = vterm_obtain_screen(d->vt);
    d->callbacks.damage = &Private::onDamage;
    d->callbacks.movecursor = &Private::onMoveCursor;
    d->callbacks.settermprop = &Private::onTermProp;
    d->callbacks.sb_pushline = &Private::onPushLine;
    d->callbacks.sb_popline = &Private::onPopLine;
    vterm_screen_set_callbacks(d->screen, &d->callbacks, d.get());
    // Damage, scrolling included, is gathered until vterm_screen_flush_damage, so code that writes
    // to the emulator has to flush afterwards.
    vterm_screen_set_damage_merge(d->screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(d->screen, 1);
    VTermColor fg;
    VTermColor bg;
    vterm_color_rgb(&fg, kDefaultForeground.red(), kDefaultForeground.green(), kDefaultForeground.blue());
    vterm_color_rgb(&bg, kDefaultBackground.red(), kDefaultBackground.green(), kDefaultBackground.blue());
    vterm_state_set_default_colors(d->state, &fg, &bg);
    for (int i = 0; i < 16; ++i) {
        VTermColor ansi;
        vterm_color_rgb(&ansi, kAnsi[i][0], kAnsi[i][1], kAnsi[i][2]);
        vterm_state_set_palette_color(d->state, i, &ansi);
    }
    // Reset comes after the callbacks and colours are set, so the cursor state it reports reaches
    // Private.
    vterm_screen_reset(d->screen, 1);

    d->font = QFont(QStringLiteral("monospace"));
    d->font.setStyleHint(QFont::Monospace);
    d->font.setFixedPitch(true);
    d->font.setPointSize(13);
    d->boldFont = d->font;
    d->boldFont.setBold(true);
    d->measure();

    d->feedTimer.setSingleShot(true);
    // A zero interval fires once per turn of the event loop, which lets input and painting run
    // between slices.
    d->feedTimer.setInterval(0);
    connect(&d->feedTimer, &QTimer::timeout, this, [this] { d->takeIn(kSliceBudgetMs); });
    d->repaintTimer.setSingleShot(true);
    d->repaintTimer.setInterval(kFrameMs);
    connect(&d->repaintTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));

    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background for this widget, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAccessibleName(QStringLiteral("terminal"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kDefaultBackground);
    setPalette(pal);
}

TerminalWidget::~TerminalWidget()
{
    // The emulator is freed while Private, which its callbacks point to, still exists.
    vterm_free(d->vt);
}

void TerminalWidget::feed(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    d->pending.append(bytes);
    // Small output is taken in before feed returns, so an echoed key shows without waiting a turn.
    // A 100 KB chunk is over the limit and only starts the timer; while the timer runs, new bytes
    // just join the queue.
    if (!d->feedTimer.isActive() && d->pending.size() - d->pendingOffset <= kTakeAtOnce)
        d->takeIn(kSliceBudgetMs);
    else if (!d->feedTimer.isActive())
        d->feedTimer.start();
}

void TerminalWidget::processPendingOutput()
{
    d->takeIn(-1);
}

bool TerminalWidget::hasPendingOutput() const
{
    return d->pendingOffset < d->pending.size();
}

void TerminalWidget::clearBuffer()
{
    // Queued output came before the clear, so it goes in first; otherwise it would show up on the
    // emptied screen.
    processPendingOutput();
    static const char erase[] = "\x1b[2J";
    d->write(erase, qsizetype(sizeof(erase) - 1));
    d->scrollback.clear();
    d->scrollOffset = 0;
    vterm_screen_flush_damage(d->screen);
    d->scheduleRepaint();
}

void TerminalWidget::setCursorPosition(int row, int column)
{
    processPendingOutput();
    // Rows and columns count from 0 here but from 1 in the escape sequence: (4, 9) becomes
    // ESC[5;10H.
    const QByteArray move
        = "\x1b[" + QByteArray::number(row + 1) + ';' + QByteArray::number(column + 1) + 'H';
    d->write(move.constData(), move.size());
    vterm_screen_flush_damage(d->screen);
}

void TerminalWidget::paste(const QString& text)
{
    if (text.isEmpty())
        return;
    QString normalised = text;
    // CR LF pairs go first, or each would end up as two CRs: "a\r\nb\n" becomes "a\rb\r".
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalised.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    vterm_keyboard_start_paste(d->vt);
    for (const char32_t c : normalised.toUcs4())
        vterm_keyboard_unichar(d->vt, c, VTERM_MOD_NONE);
    vterm_keyboard_end_paste(d->vt);
    d->scrollOffset = 0;
    // The text and any paste brackets have collected in the buffer, so they leave in a single
    // sendData.
    d->flushOutgoing();
}

int TerminalWidget::columns() const
{
    return d->columns;
}
int TerminalWidget::rows() const
{
    return d->rows;
}

TerminalWidget::Cell TerminalWidget::cellAt(int row, int column) const
{
    // Outside the screen the result is a default Cell, with no text and invalid colours.
    if (row < 0 || row >= d->rows || column < 0 || column >= d->columns)
        return {};
    return d->describe(d->screenCell(row, column));
}

QString TerminalWidget::lineText(int row) const
{
    std::vector<VTermScreenCell> cells;
    for (int c = 0; c < d->columns; ++c)
        cells.push_back(d->screenCell(row, c));
    return lineOf(cells);
}

int TerminalWidget::cursorRow() const
{
    return d->cursor.row;
}
int TerminalWidget::cursorColumn() const
{
    return d->cursor.col;
}
bool TerminalWidget::isCursorVisible() const
{
    return d->cursorVisible;
}
int TerminalWidget::scrollbackCount() const
{
    return int(d->scrollback.size());
}
int TerminalWidget::scrolledBackLines() const
{
    return d->scrollOffset;
}
int TerminalWidget::paintCount() const
{
    return d->paints;
}

QString TerminalWidget::scrollbackLineText(int index) const
{
    if (index < 0 || index >= int(d->scrollback.size()))
        return {};
    return lineOf(d->scrollback[size_t(index)]);
}

QSize TerminalWidget::sizeHint() const
{
    // Asks for the customary 80 by 24 grid, whatever the current one is.
    return QSize(80 * d->cellWidth, 24 * d->cellHeight);
}

void TerminalWidget::paintEvent(QPaintEvent*)
{
    ++d->paints;
    QPainter painter(this);
    painter.fillRect(rect(), kDefaultBackground);
    // The cursor's position refers to the live screen, so it would mark the wrong cell while
    // scrolled back.
    const bool showCursor = d->cursorVisible && d->scrollOffset == 0;
    for (int row = 0; row < d->rows; ++row) {
        const int y = row * d->cellHeight;
        for (int column = 0; column < d->columns;) {
            const VTermScreenCell cell = d->viewCell(row, column);
            const int span = cell.width > 1 ? cell.width : 1;
            // Normally the span of 2 steps over the right half; one met on its own draws nothing.
            if (cell.chars[0] == kWideContinuation) {
                ++column;
                continue;
            }
            QColor fg = d->color(cell.fg, true);
            QColor bg = d->color(cell.bg, false);
            if (cell.attrs.reverse)
                std::swap(fg, bg);
            const bool isCursor = showCursor && row == d->cursor.row && column == d->cursor.col;
            const QRect box(column * d->cellWidth, y, span * d->cellWidth, d->cellHeight);
            // On a reversed cell the two swaps cancel out, so the cursor still stands out from its
            // reversed neighbours.
            if (isCursor)
                std::swap(fg, bg); // block cursor: the cell in inverse colours
            if (bg != kDefaultBackground)
                painter.fillRect(box, bg);
            const QString text = cellText(cell);
            if (!text.isEmpty() && text != QStringLiteral(" ")) {
                QFont f = cell.attrs.bold ? d->boldFont : d->font;
                f.setItalic(cell.attrs.italic);
                f.setUnderline(cell.attrs.underline != VTERM_UNDERLINE_OFF);
                f.setStrikeOut(cell.attrs.strike);
                painter.setFont(f);
                painter.setPen(fg);
                painter.drawText(QPoint(box.x(), y + d->ascent), text);
            }
            column += span;
        }
    }
}

void TerminalWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only whole cells count: 805 pixels at 10 per cell make 80 columns, and the remaining 5 show
    // the background.
    const int newColumns = std::max(1, width() / d->cellWidth);
    const int newRows = std::max(1, height() / d->cellHeight);
    if (newColumns == d->columns && newRows == d->rows)
        return;
    d->setSize(newRows, newColumns); // queued output is taken in at the new size, never all at once here
    // A taller screen may have taken lines back from the scrollback, so the offset is limited
    // again before painting.
    d->scrollOffset = std::min(d->scrollOffset, int(d->scrollback.size()));
    emit sizeChanged(newColumns, newRows, width(), height());
    update();
}

void TerminalWidget::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    int mod = VTERM_MOD_NONE;
    if (mods & Qt::ShiftModifier)
        mod |= VTERM_MOD_SHIFT;
    if (mods & Qt::AltModifier)
        mod |= VTERM_MOD_ALT;
    if (mods & Qt::ControlModifier)
        mod |= VTERM_MOD_CTRL;
    const auto vmod = VTermModifier(mod);
    const int key = event->key();

    // The paste and scroll keys are handled before any encoding and return early, so the program
    // in the terminal doesn't receive them as keys.
    if ((key == Qt::Key_V && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier))
        || (key == Qt::Key_Insert && (mods & Qt::ShiftModifier))) {
        paste(QGuiApplication::clipboard()->text());
        return;
    }
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && (mods & Qt::ShiftModifier)) {
        // One row stays in view between pages: 24 rows move by 23.
        const int step = d->rows - 1;
        d->scrollOffset = std::clamp(
            d->scrollOffset + (key == Qt::Key_PageUp ? step : -step), 0, int(d->scrollback.size()));
        update();
        return;
    }

    VTermKey special = VTERM_KEY_NONE;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        special = VTERM_KEY_ENTER;
        break;
    case Qt::Key_Tab:
        special = VTERM_KEY_TAB;
        break;
    case Qt::Key_Backtab:
        special = VTERM_KEY_TAB;
        break; // Qt reports Shift+Tab as its own key
    case Qt::Key_Backspace:
        special = VTERM_KEY_BACKSPACE;
        break;
    case Qt::Key_Escape:
        special = VTERM_KEY_ESCAPE;
        break;
    case Qt::Key_Up:
        special = VTERM_KEY_UP;
        break;
    case Qt::Key_Down:
        special = VTERM_KEY_DOWN;
        break;
    case Qt::Key_Left:
        special = VTERM_KEY_LEFT;
        break;
    case Qt::Key_Right:
        special = VTERM_KEY_RIGHT;
        break;
    case Qt::Key_Insert:
        special = VTERM_KEY_INS;
        break;
    case Qt::Key_Delete:
        special = VTERM_KEY_DEL;
        break;
    case Qt::Key_Home:
        special = VTERM_KEY_HOME;
        break;
    case Qt::Key_End:
        special = VTERM_KEY_END;
        break;
    case Qt::Key_PageUp:
        special = VTERM_KEY_PAGEUP;
        break;
    case Qt::Key_PageDown:
        special = VTERM_KEY_PAGEDOWN;
        break;
    default:
        if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
            special = VTermKey(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
        break;
    }

    if (special != VTERM_KEY_NONE) {
        // Shift is added for Backtab even when the event doesn't carry it, so the program can tell
        // it from Tab.
        const auto keyMod = key == Qt::Key_Backtab ? VTermModifier(mod | VTERM_MOD_SHIFT) : vmod;
        vterm_keyboard_key(d->vt, special, keyMod);
    } else if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
        // The letter comes from the key code, since the event's text may already be a control
        // character. The emulator turns 'c' with Ctrl into 0x03, and dropping Shift gives
        // Ctrl+Shift+C the same byte.
        vterm_keyboard_unichar(
            d->vt, uint32_t('a' + (key - Qt::Key_A)), VTermModifier(mod & ~VTERM_MOD_SHIFT));
    } else if (!event->text().isEmpty()) {
        for (const char32_t c : event->text().toUcs4()) {
            // Control characters Qt already composed (Ctrl+[ and the like) go out as they are.
            const bool control = c < 0x20 || c == 0x7F;
            // The text already reflects Shift ('A', not 'a'), so only Alt is passed on, which the
            // emulator sends as an ESC prefix.
            vterm_keyboard_unichar(d->vt, c, control ? VTERM_MOD_NONE : VTermModifier(mod & VTERM_MOD_ALT));
        }
    } else {
        // Keys without text, such as a modifier pressed alone, leave the scroll offset as it is.
        QWidget::keyPressEvent(event);
        return;
    }
    d->scrollOffset = 0;
    d->flushOutgoing();
}

void TerminalWidget::wheelEvent(QWheelEvent* event)
{
    const int lines = event->angleDelta().y() / 40; // three lines per notch
    // Turning the wheel away from the user gives a positive delta and looks further back; the
    // clamp stops at the oldest line and at the live screen.
    d->scrollOffset = std::clamp(d->scrollOffset + lines, 0, int(d->scrollback.size()));
    update();
    event->accept();
}

// Only the committed string is read; text still being composed is neither sent nor drawn.
void TerminalWidget::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text (Vietnamese and other input methods) goes out once committed.
    for (const char32_t c : event->commitString().toUcs4())
        vterm_keyboard_unichar(d->vt, c, VTERM_MOD_NONE);
    d->flushOutgoing();
    event->accept();
}

QVariant TerminalWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Tells the input method where the cursor cell is, so its candidate window can open beside it.
    if (query == Qt::ImCursorRectangle)
        return QRect(
            d->cursor.col * d->cellWidth, d->cursor.row * d->cellHeight, d->cellWidth, d->cellHeight);
    return QWidget::inputMethodQuery(query);
}

bool TerminalWidget::focusNextPrevChild(bool)
{
    // Refusing to move the focus makes Qt deliver Tab and Shift+Tab to keyPressEvent.
    return false;
} // Tab belongs to the shell

bool TerminalWidget::event(QEvent* event)
{
    // Keys that would otherwise be window shortcuts belong to the shell while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the key as an ordinary key press instead of
        // triggering the shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}
