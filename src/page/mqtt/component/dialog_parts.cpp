/*
 * Makes the label, field style and scrolling body that the MQTT dialogs share, so their rows look
 * alike.
 */
#include "page/mqtt/component/dialog_parts.h"

#include "widgets/palette_colors.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace palette_colors;

namespace mqtt_dialog_parts {

QLabel* fieldLabel(const QString& text, QWidget* parent, int width)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    // In pixels, to match the 14px text of fieldStyle().
    font.setPixelSize(14);
    font.setWeight(QFont::Light);
    label->setFont(font);
    label->setFixedWidth(width);
    return label;
}

QString fieldStyle()
{
    return QStringLiteral(
        "QLineEdit { background: %1; border: 1px solid %2; border-radius: 4px; padding: 0 8px; "
        "font-size: 14px; }")
        .arg(css(white), css(grey));
}

QScrollArea* scrollingContent(int width, int height, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFixedSize(width, height);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    // Has to stay a QVBoxLayout: the new-connection dialog casts the inner widget's layout to that
    // type without a check.
    auto* layout = new QVBoxLayout(inner);
    // The right margin keeps the rows clear of the scroll bar, which is always shown.
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(0);
    scroll->setWidget(inner);
    return scroll;
}

} // namespace mqtt_dialog_parts
