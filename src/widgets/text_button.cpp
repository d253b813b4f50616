#include "widgets/text_button.h"

#include "widgets/plain_label.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

TextButton::TextButton(const QString& text, TapAction onTap, QWidget* parent)
    : TileButton(QString(), std::move(onTap), parent)
{
    // Drawn and laid out as a label: its text colour, its size policy.
    setForegroundRole(QPalette::WindowText);
    setBackgroundRole(QPalette::Window);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void TextButton::setText(const QString& text)
{
    const QString shown = shown_text::bounded(text);
    QAbstractButton::setText(shown);
    setShortcut(QKeySequence());
    if (m_name.isNull())
        setAccessibleName(shown);
    else
        setAccessibleDescription(shown);
    updateGeometry();
    update();
}

void TextButton::setName(const QString& name)
{
    m_name = name;
    setAccessibleName(name);
    setAccessibleDescription(text());
}

void TextButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TextButton::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    update();
}

QSize TextButton::sizeHint() const
{
    // As QLabel measures a plain one-line text, so a label made a button keeps its size.
    const int flags = int(m_alignment) & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QRect text = fontMetrics().boundingRect(0, 0, 2000, 2000, flags, this->text());
    const QMargins margins = contentsMargins();
    return QSize(
        text.width() + margins.left() + margins.right(), text.height() + margins.top() + margins.bottom())
        .expandedTo(minimumSize());
}

QSize TextButton::minimumSizeHint() const
{
    return sizeHint();
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this); // a style sheet's box
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(m_alignment), palette(), isEnabled(), shown, foregroundRole());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    drawPressTint(painter, shape);
}

void TextButton::keyPressEvent(QKeyEvent* event)
{
    // Space presses it as any button; Enter too, as a link or a field that opens something does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    TileButton::keyPressEvent(event);
}
