#pragma once

#include "bloc/bulletin/bloc_bulletin.h"
#include "widgets/media_library_source.h"

#include <QPointer>

class QWidget;

namespace bulletin {

// The add-media dialog's table source: a tap on a name puts that library item into the
// playlist row the dialog serves, pushes the playlist and closes the dialog. (The home
// screen's picker has a source of the same name that fills the settings instead.)
class MediaInfoDataTable : public MediaLibrarySource {
    Q_OBJECT
public:
    MediaInfoDataTable(MediaItems items, QWidget* context, BlocBulletin* bloc, MediaList playlist, int row,
        QObject* parent = nullptr);

protected:
    void takeMedia(const MediaFileInfo& item, int index) override;

private:
    QPointer<QWidget> m_context;
    BlocBulletin* m_bloc;
    QPointer<QObject> m_owner;
    MediaList m_playlist;
    int m_row;
};

// "Thêm media" for one row of the bulletin's playlist: the media library by type and name, ten
// at a time. `logsCallApi`: whether the page writes "CALL API" to the log as it opens it.
void dialogAddMediaToPlaylist(
    QWidget* context, BlocBulletin* bloc, MediaList playlist, int row, bool logsCallApi);

} // namespace bulletin
