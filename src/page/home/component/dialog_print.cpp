#include "page/home/component/dialog_print.h"

#include "widgets/dialog_card.h"

// Label printing arrives with its own dialog; until then the tile says so.
void dialog_print::dialogPrintFromFile(QWidget* context, BlocHome*)
{
    showNoticeDialog(context, QStringLiteral("print"),
        QStringLiteral("Label printing is not available in this build yet."));
}
