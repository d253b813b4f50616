#include "page/home/component/media_info_data_table.h"

#include "bloc/bloc_home.h"
#include "platform/debug_log.h"
#include "platform/log_mask.h"
#include "widgets/dialog_overlay.h"

MediaInfoDataTable::MediaInfoDataTable(MediaItems items, QWidget* context, BlocHome* bloc, QObject* parent)
    : MediaLibrarySource(std::move(items), parent)
    , m_context(context)
    , m_bloc(bloc)
{
}

void MediaInfoDataTable::takeMedia(const MediaFileInfo& item, int)
{
    if (m_bloc) {
        m_bloc->sinkUploadUrl(item.url);
        m_bloc->sinkFileSize(item.size);
        m_bloc->sinkCrc(item.cs);
        // Links and FM carry no play time in the library; the test plays them ten minutes.
        m_bloc->sinkFileDuration(item.duration == 0 ? 600 : item.duration);
    }
    // The item's URL may hold a password in its user part: it is logged masked, as every URL.
    debugLog(jsonText(log_mask::withUrlsMasked(log_mask::withoutSecrets(item.toJson()))));
    debugLog(log_mask::maskedUrl(item.url, false));
    if (m_context)
        DialogOverlay::closeDialogOf(m_context);
}
