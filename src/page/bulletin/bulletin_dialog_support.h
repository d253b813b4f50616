#pragma once

#include "bloc/bulletin/bloc_bulletin.h"

#include <QPointer>
#include <QString>

class DialogOverlay;
class QPushButton;
class QWidget;

namespace bulletin {

// The bloc a bulletin dialog serves, as long as it lives: every use goes through get(), which
// is null once the page and its bloc have gone.
class BlocRef {
public:
    explicit BlocRef(BlocBulletin* bloc)
        : m_bloc(bloc)
        , m_owner(bloc ? bloc->mediaLibraryOwner() : nullptr)
    {
    }
    BlocBulletin* get() const { return m_owner ? m_bloc : nullptr; }
    QObject* owner() const { return m_owner; }

private:
    BlocBulletin* m_bloc;
    QPointer<QObject> m_owner;
};

// The dialog closes when its bloc goes.
void closeWithBloc(DialogOverlay* overlay, const BlocRef& bloc);

// A text size in logical pixels as a style sheet's "font-size" value; a "px" size there takes
// whole numbers only, so a fractional one (13.5) is given in points for the screen.
QString fontSize(double pixels);

// A choice of the bulletin dialog: its text (13.5 px) in a box with a 5 px inner margin and
// corners of radius 3; checked, red on red at `opacity`; unchecked, black on grey at 30 %.
QPushButton* choiceButton(const QString& text, double opacity, QWidget* parent);

} // namespace bulletin
