/*
 * Opens the media library in a dialog and puts the chosen item into one playlist row. The browser
 * gets its table source from the lambda passed to it. The source's takeMedia overwrites the row in
 * the shared playlist, pushes that playlist into the bloc and closes the dialog.
 */
#include "page/bulletin/dialog_add_media.h"

#include "page/bulletin/bulletin_dialog_support.h"
#include "platform/debug_log.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/media_library_browser.h"

#include <QVBoxLayout>

namespace bulletin {

MediaInfoDataTable::MediaInfoDataTable(
    MediaItems items, QWidget* context, BlocBulletin* bloc, MediaList playlist, int row, QObject* parent)
    : MediaLibrarySource(std::move(items), parent)
    , m_context(context)
    , m_bloc(bloc)
    , m_owner(bloc ? bloc->mediaLibraryOwner() : nullptr)
    , m_playlist(std::move(playlist))
    , m_row(row)
{
}

void MediaInfoDataTable::takeMedia(const MediaFileInfo& item, int)
{
    // The bloc may have gone or the playlist shrunk since the dialog opened. Rows count from 0, so
    // a row equal to size() is already outside.
    if (!m_owner || !m_playlist || m_row < 0 || m_row >= m_playlist->size())
        return;
    (*m_playlist)[m_row] = Media { item.mid, m_row, item.type, item.size, item.cs, item.duration, item.url };
    m_bloc->sinkMediasSelect(m_playlist);
    if (m_context)
        DialogOverlay::closeDialogOf(m_context);
}

void dialogAddMediaToPlaylist(
    QWidget* context, BlocBulletin* bloc, MediaList playlist, int row, bool logsCallApi)
{
    if (logsCallApi)
        debugLog(QStringLiteral("CALL API"));
    auto* card = new DialogCard(8, QStringLiteral("Thêm media"), 16);
    card->setBodyPadding(5);
    auto* browser = new MediaLibraryBrowser(
        bloc,
        [bloc, card, playlist, row](MediaItems items, QObject* parent) -> MediaLibrarySource* {
            // The card is the context, so closeDialogOf starts from a widget inside this dialog
            // and not from the page behind it.
            return new MediaInfoDataTable(std::move(items), card, bloc, playlist, row, parent);
        },
        card);
    browser->setShowsEmptyResult(true);
    card->body()->addWidget(browser);
    DialogOverlay* overlay = DialogOverlay::open(context, card);
    closeWithBloc(overlay, BlocRef(bloc));
}

} // namespace bulletin
