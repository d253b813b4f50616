#include "page/home/component/dialog_print.h"

#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"

#include <QLabel>
#include <QVBoxLayout>

// Label printing arrives with its own dialog; until then the tile says so.
void dialog_print::dialogPrintFromFile(QWidget* context, BlocHome*)
{
    auto* card = new DialogCard(16, QStringLiteral("print"), 16);
    auto* note = new QLabel(QStringLiteral("Label printing is not available in this build yet."), card);
    note->setMinimumWidth(320);
    card->body()->addWidget(note);
    DialogOverlay::open(context, card);
}
