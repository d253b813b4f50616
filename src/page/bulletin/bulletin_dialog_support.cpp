#include "page/bulletin/bulletin_dialog_support.h"

#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"

#include <QPushButton>

using namespace palette_colors;

void bulletin::closeWithBloc(DialogOverlay* overlay, const BlocRef& bloc)
{
    if (!bloc.owner()) {
        overlay->closeDialog();
        return;
    }
    QObject::connect(bloc.owner(), &QObject::destroyed, overlay, &DialogOverlay::closeDialog);
}

QPushButton* bulletin::choiceButton(const QString& text, double opacity, QWidget* parent, int textSize)
{
    auto* button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setAutoExclusive(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 5px; border: none; border-radius: 3px;"
                                         " font-size: %1px; color: black; background: %2; }"
                                         "QPushButton:checked { color: %3; background: %4; }")
                              .arg(textSize)
                              .arg(css(withOpacity(grey, 0.3)), css(red), css(withOpacity(red, opacity))));
    return button;
}
