/*
 * Draws a line edit's label on top of what QLineEdit paints, and moves the text down to make room
 * when the label is raised. Text and focus changes both lead to placeText(), which sets the top
 * margin and asks for a repaint; paintEvent() then picks the label's place from the same
 * labelRaised() state.
 */
#include "widgets/labelled_field.h"

#include "widgets/palette_colors.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// QLineEdit keeps this much room between its contents' edge and the text.
constexpr int textInset = 2;

} // namespace

LabelledField::LabelledField(const QString& label, QWidget* parent, const QColor& labelColour)
    : QLineEdit(parent)
    , m_label(label)
    , m_labelColour(
          labelColour.isValid() ? labelColour : palette_colors::withOpacity(palette_colors::black, 0.6))
{
    setAccessibleName(label);
    connect(this, &QLineEdit::textChanged, this, [this] { placeText(); });
}

QFont LabelledField::raisedFont() const
{
    QFont small = font();
    // pixelSize() is -1 for a font set in points, so QFontInfo supplies the real size. A 14 px
    // font gives 11, and a 10 px one gives 9, the floor, instead of 8.
    const int size = small.pixelSize() > 0 ? small.pixelSize() : QFontInfo(small).pixelSize();
    small.setPixelSize(qMax(9, qRound(size * 0.8)));
    return small;
}

// The text sits under the raised label, in the field's place otherwise.
void LabelledField::placeText()
{
    const int top = labelRaised() ? QFontMetrics(raisedFont()).ascent() : 0;
    if (textMargins().top() != top)
        setTextMargins(0, top, 0, 0);
    update();
}

void LabelledField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    placeText();
}

void LabelledField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    placeText();
}

void LabelledField::paintEvent(QPaintEvent* event)
{
    // The field paints first; the other way round, its background could cover the label.
    QLineEdit::paintEvent(event);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .adjusted(textInset, 0, -textInset, 0);
    QPainter painter(this);
    painter.setPen(m_labelColour);
    if (labelRaised()) {
        const QFont small = raisedFont();
        painter.setFont(small);
        const QRect top(contents.left(), contents.top() + 2, contents.width(), QFontMetrics(small).height());
        painter.drawText(top, Qt::AlignLeft | Qt::AlignTop, m_label);
        return;
    }
    painter.setFont(font());
    painter.drawText(contents, Qt::AlignLeft | Qt::AlignVCenter, m_label);
}
