#include "widgets/plain_label.h"

#include <QPainter>
#include <QStyle>

QString shown_text::bounded(const QString& text)
{
    if (text.size() <= kShownChars)
        return text;
    qsizetype end = kShownChars;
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
    QLabel::setText(shown_text::bounded(text));
}

void PlainLabel::setElided(bool elided)
{
    m_elided = elided;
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

PlainLabel* plainLabel(const QString& text, QWidget* parent)
{
    return new PlainLabel(text, parent);
}
