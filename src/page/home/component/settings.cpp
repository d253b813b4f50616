#include "page/home/component/settings.h"

#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"

#include <QLabel>
#include <QVBoxLayout>

void settings::dialogSettings(QWidget* context, BlocHome*)
{
    auto* card = new DialogCard(5, QStringLiteral("SETTINGS"), 18);
    card->body()->addWidget(
        new QLabel(QStringLiteral("Settings are not available in this build yet."), card));
    DialogOverlay::open(context, card);
}
