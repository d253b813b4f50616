/*
 * Shows text of unknown length in a QLabel at bounded cost while keeping the full value for
 * copying. setText hands QLabel the bounded text and stores the whole only when it was cut; Ctrl+C
 * and the menu's Copy both ask selectionReachesCut which of the two to copy. Eliding happens only
 * while painting, so text() and the selection positions still refer to the bounded text.
 */
#include "widgets/plain_label.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QTextDocument>

QString shown_text::bounded(const QString& text)
{
    if (text.size() <= kShownChars)
        return text;
    qsizetype end = kShownChars;
    // For 5000 units the cut falls after index 4095. If that unit is a high surrogate, its partner
    // at 4096 would be lost, so 4095 units are kept.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end) + QChar(0x2026);
}

PlainLabel::PlainLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void PlainLabel::setText(const QString& text)
{
    // Null means the text shows uncut, which selectionReachesCut relies on. Resetting it on each
    // call keeps an earlier long text from being copied for a later short one.
    m_whole = text.size() > shown_text::kShownChars ? text : QString();
    QLabel::setText(shown_text::bounded(text));
}

void PlainLabel::setElided(bool elided)
{
    m_elided = elided;
    // minimumSizeHint depends on the flag, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize PlainLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    return m_elided && pixmap().isNull() ? QSize(0, hint.height()) : hint;
}

void PlainLabel::paintEvent(QPaintEvent* event)
{
    if (!m_elided || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

namespace {

// Where a label's selection of `text` ends when it runs to the end: selections count positions in
// the label's document, where a "\r\n" is one.
int documentEnd(const QString& text)
{
    // characterCount() includes the final paragraph separator. "a\r\nb" counts 4 and ends at 3,
    // although the string has 4 units; an empty text ends at 0.
    QTextDocument document;
    document.setPlainText(text);
    return document.characterCount() - 1;
}

} // namespace

bool PlainLabel::selectionReachesCut() const
{
    if (m_whole.isNull() || !hasSelectedText())
        return false;
    return selectionStart() + selectedText().size() >= documentEnd(text());
}

void PlainLabel::copySelection()
{
    // Reaching the end is enough: a selection that starts in the middle also copies the whole
    // text.
    if (selectionReachesCut()) {
        QGuiApplication::clipboard()->setText(m_whole);
        return;
    }
    // QLabel's own copy of what is selected, as its Ctrl+C makes it.
    const QKeyCombination copy = QKeySequence(QKeySequence::Copy)[0];
    // The event goes straight to QLabel's handler, not to this class's override, so it cannot come
    // back here.
    QKeyEvent key(QEvent::KeyPress, copy.key(), copy.keyboardModifiers());
    QLabel::keyPressEvent(&key);
}

void PlainLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && selectionReachesCut()) {
        copySelection();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void PlainLabel::contextMenuEvent(QContextMenuEvent* event)
{
    if (!(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))) {
        QLabel::contextMenuEvent(event);
        return;
    }
    // QLabel offers a menu for links only; a selectable value has the usual two entries, in Qt's
    // words, and its "Copy" copies as Ctrl+C does.
    const auto entry = [](const char* text, QKeySequence::StandardKey key) {
        QString caption = QCoreApplication::translate("QWidgetTextControl", text);
        if (QGuiApplication::styleHints()->showShortcutsInContextMenus())
            caption += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        return caption;
    };
    // popup() returns at once, so the menu must outlive this call; it deletes itself when closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(entry("&Copy", QKeySequence::Copy), this, [this] { copySelection(); });
    copy->setEnabled(hasSelectedText());
    menu->addSeparator();
    const int end = documentEnd(text());
    QAction* all = menu->addAction(
        entry("Select All", QKeySequence::SelectAll), this, [this, end] { setSelection(0, end); });
    all->setEnabled(end > 0);
    menu->popup(event->globalPos());
    event->accept();
}

PlainLabel* plainLabel(const QString& text, QWidget* parent)
{
    return new PlainLabel(text, parent);
}
