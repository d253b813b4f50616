/*
 * Opens a card with the media library browser over the given widget. The browser gets a function
 * that turns the items it is handed into a table source, which also receives the card and the home
 * bloc.
 */
#include "page/home/component/d_media.h"

#include "bloc/bloc_home.h"
#include "page/home/component/media_info_data_table.h"
#include "platform/debug_log.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/media_library_browser.h"

#include <QVBoxLayout>

void d_media::dialogSelectMedia(QWidget* context, BlocHome* bloc)
{
    debugLog(QStringLiteral("CALL API"));
    auto* card = new DialogCard(8, QStringLiteral("Thêm media"), 16);
    auto* browser = new MediaLibraryBrowser(
        bloc,
        [bloc, card](MediaItems items, QObject* parent) -> MediaLibrarySource* {
            return new MediaInfoDataTable(std::move(items), card, bloc, parent);
        },
        card);
    card->body()->addWidget(browser);
    DialogOverlay::open(context, card);
}
