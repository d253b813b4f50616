#pragma once

#include <QColor>
#include <QIcon>

// The few pictograms the screens use, drawn in code so the tool carries no icon files.
namespace icons {

enum class Kind {
    Printer,
    Hub,
    Gear,
    Info,
    Home,
    Slideshow,
    Search,
    ArrowUpward,
    ArrowDownward,
    FirstPage, // a double chevron to the left
    PreviousPage,
    NextPage,
    LastPage,
    Back, // an arrow to the left
    Bin,
    Copy,
    AddBox,
    Send, // a paper dart pointing right
    Add, // a plus sign
    Remove, // a minus sign
    Clock,
    Close, // a cross
};

QIcon icon(Kind kind, const QColor& color = Qt::black);

} // namespace icons

class QToolButton;
class QWidget;

namespace icons {

// A flat tappable icon of `size` with a pointing cursor, named for screen readers and tests.
QToolButton* iconButton(
    Kind kind, const QString& name, QWidget* parent, int size = 20, const QColor& color = Qt::black);

} // namespace icons
