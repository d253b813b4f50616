#include "page/home/component/d_media.h"

#include "widgets/dialog_card.h"

// The media library arrives with its own picker; until then the button says so.
void d_media::dialogSelectMedia(QWidget* context, BlocHome*)
{
    showNoticeDialog(context, QStringLiteral("media"),
        QStringLiteral("The media library is not available in this build yet."));
}
