/*
 * Ties a bulletin dialog to the life of its bloc and gives the dialogs common text sizes and
 * choice buttons.
 */
#include "page/bulletin/bulletin_dialog_support.h"

#include "widgets/choice_buttons.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"

#include <QGuiApplication>
#include <QScreen>

using namespace palette_colors;

void bulletin::closeWithBloc(DialogOverlay* overlay, const BlocRef& bloc)
{
    // A null owner means that there was no bloc or that its owner has already gone. No destroyed
    // signal can follow then, so the overlay closes at once.
    if (!bloc.owner()) {
        overlay->closeDialog();
        return;
    }
    QObject::connect(bloc.owner(), &QObject::destroyed, overlay, &DialogOverlay::closeDialog);
}

QString bulletin::fontSize(double pixels)
{
    // 14 gives "14px". 13.5 rounds to 14, differs, and goes on to points: at 96 dpi, 13.5 * 72 /
    // 96 = 10.125pt.
    if (pixels == qRound(pixels))
        return QStringLiteral("%1px").arg(qRound(pixels));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return QStringLiteral("%1pt").arg(pixels * 72.0 / dpi);
}

QPushButton* bulletin::choiceButton(const QString& text, double opacity, QWidget* parent)
{
    auto* button = new ChoicePushButton(text, parent);
    // Checking one choice must not uncheck its siblings under the same parent.
    button->setAutoExclusive(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 5px; border: none; border-radius: 3px;"
                                         " font-size: %1; color: black; background: %2; }"
                                         "QPushButton:checked { color: %3; background: %4; }")
                              .arg(fontSize(13.5))
                              .arg(css(withOpacity(grey, 0.3)), css(red), css(withOpacity(red, opacity))));
    return button;
}
