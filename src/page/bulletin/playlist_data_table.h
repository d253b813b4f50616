#pragma once

#include "bloc/bulletin/bloc_bulletin.h"
#include "widgets/paginated_data_table_custom.h"

#include <QPointer>

namespace bulletin {

// The rows of the bulletin's playlist: add (from the media library), remove, the play time of
// FM and link rows, and a copy of the URL. Every change goes to the playlist in place and is
// pushed on the bloc's playlist stream; the source itself lives for one drawing.
class PlaylistDataTable : public DataTableSource {
    Q_OBJECT
public:
    PlaylistDataTable(BlocBulletin* bloc, QWidget* context, MediaList playlist, bool logsCallApi,
        QObject* parent = nullptr);

    int rowCount() const override { return int(m_playlist->size()); }
    std::optional<DataRow> getRow(int index) override;

    static QList<DataColumn> columns();
    static QString typeText(qint64 type);

private:
    BlocBulletin* m_bloc;
    QPointer<QObject> m_owner;
    QPointer<QWidget> m_context;
    MediaList m_playlist;
    bool m_logsCallApi;
};

// The media table of the bulletin dialog: numbers the rows, pushes their total on the bloc's
// total stream and shows them five to a page (all of them when there are fewer than six).
// Hands back `shown` drawn again from the playlist, or a new table when there is none, so the
// table keeps its page from one drawing to the next.
PaginatedDataTableCustom* mediaTable(QWidget* context, BlocBulletin* bloc, const MediaList& playlist,
    int sortColumnIndex, bool sortAscending, bool logsCallApi, PaginatedDataTableCustom* shown = nullptr);

} // namespace bulletin
