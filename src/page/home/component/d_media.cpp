#include "page/home/component/d_media.h"

#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"

#include <QLabel>
#include <QVBoxLayout>

// The media library arrives with its own picker; until then the button says so.
void d_media::dialogSelectMedia(QWidget* context, BlocHome*)
{
    auto* card = new DialogCard(16, QStringLiteral("media"), 16);
    auto* note = new QLabel(QStringLiteral("The media library is not available in this build yet."), card);
    note->setMinimumWidth(320);
    card->body()->addWidget(note);
    DialogOverlay::open(context, card);
}
