/*
 * Feeds the media table from a playlist shared with the dialog, and changes that playlist from the
 * icons in its rows. A handler keeps the shared list and a row index, looks up the bloc when
 * tapped, edits the list in place and pushes it on the bloc's stream. That push is what makes the
 * listener draw the table again through mediaTable, which numbers the rows, publishes their total
 * and gives the table a fresh source.
 */
#include "page/bulletin/playlist_data_table.h"

#include "bloc/bulletin/bulletin_rules.h"
#include "page/bulletin/bulletin_dialog_support.h"
#include "page/bulletin/dialog_add_media.h"
#include "page/bulletin/dialog_picker_time_duration.h"
#include "utils/util.h"
#include "widgets/icons.h"
#include "widgets/media_library_source.h"
#include "widgets/palette_colors.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace palette_colors;

namespace bulletin {

namespace {

// Widest text of a cell unless the caller gives another limit; the row number and the durations
// with a clock use 0.
constexpr int textWidth = 160;

// The clock of an FM or link row: a time picked from 00:00:00 becomes the row's play time.
QCoro::Task<> pickDuration(QPointer<QWidget> context, BlocRef bloc, MediaList playlist, int row)
{
    // The parameters are copies held by the coroutine's frame, because the handler that started it
    // may be gone before a time is picked.
    if (!context)
        co_return;
    // A carrier for the picker, which works on a full date: the day is thrown away below and just
    // the time of day is read back.
    const DateTime from = *DateTime::local(2023, 1, 1);
    auto picking = dialogPickerTimeDuration(context, from, false);
    const std::optional<DateTime> picked = co_await std::move(picking);
    // Looked up again after the wait, along with the row: while the picker was open the bloc may
    // have gone and the list may have become shorter.
    BlocBulletin* b = bloc.get();
    if (!picked || !b || row >= playlist->size())
        co_return; // cancelled, or the dialog went with its bloc
    // Seconds since midnight: 01:02:03 gives 3600 + 120 + 3 = 3723. The largest result is 86399,
    // for 23:59:59.
    const DateTime time = picked->toLocal();
    (*playlist)[row].duration = qint64(time.hour()) * 3600 + time.minute() * 60 + time.second();
    b->sinkMediasSelect(playlist);
}

} // namespace

PlaylistDataTable::PlaylistDataTable(
    BlocBulletin* bloc, QWidget* context, MediaList playlist, bool logsCallApi, QObject* parent)
    : DataTableSource(parent)
    , m_bloc(bloc)
    , m_owner(bloc ? bloc->mediaLibraryOwner() : nullptr)
    , m_context(context)
    , m_playlist(std::move(playlist))
    , m_logsCallApi(logsCallApi)
{
}

QString PlaylistDataTable::typeText(qint64 type)
{
    // The library's names; the placeholder row (and any other type) has none.
    return MediaLibrarySource::typeText(type, QString());
}

// The order must match the cells that getRow appends, one cell for each label here.
QList<DataColumn> PlaylistDataTable::columns()
{
    QList<DataColumn> list;
    for (const char* label : { "", "tt", "id", "index", "type", "size", "duration", "url/frequence" }) {
        DataColumn column;
        column.label = QString::fromUtf8(label);
        list.append(column);
    }
    return list;
}

// Builds the row from the playlist as it is now; an index outside it gives none. The index counts
// from 0, the number shown and used in the icon names from 1.
std::optional<DataRow> PlaylistDataTable::getRow(int index)
{
    if (index < 0 || index >= m_playlist->size())
        return std::nullopt;
    const Media& media = m_playlist->at(index);
    const QString number = QString::number(index + 1);
    auto text = [](QString value, int maxWidth = textWidth) {
        DataCell cell;
        cell.text = std::move(value);
        cell.maxWidth = maxWidth;
        return cell;
    };
    // Actions act on the playlist as it is when tapped, through the bloc while it lives.
    BlocRef bloc(m_bloc);
    MediaList playlist = m_playlist;
    QPointer<QWidget> context = m_context;

    DataRow row;
    DataCell actions;
    actions.icons.append({ icons::icon(icons::Kind::Add, red), QStringLiteral("add ") + number, 16,
        [bloc, playlist, context, index, logs = m_logsCallApi] {
            if (BlocBulletin* b = bloc.get(); b && context)
                dialogAddMediaToPlaylist(context, b, playlist, index, logs);
        } });
    actions.icons.append({ icons::icon(icons::Kind::Remove, red), QStringLiteral("remove ") + number, 16,
        [bloc, playlist, index] {
            BlocBulletin* b = bloc.get();
            // A tap can arrive when the list is already shorter than at the drawing, so the index
            // is checked again before removal.
            if (!b || index >= playlist->size())
                return;
            playlist->removeAt(index);
            b->sinkMediasSelect(playlist);
        } });
    row.cells.append(actions);
    row.cells.append(text(number, 0));
    row.cells.append(text(QString::number(media.id)));
    row.cells.append(text(QString::number(media.index)));
    row.cells.append(text(typeText(media.type)));
    // A size is shown for type 1 alone; other types get an empty cell, which keeps the columns
    // aligned.
    row.cells.append(text(media.type == 1 ? QString::number(media.size) : QString()));
    DataCell duration = text(util::formatTimeFromSecond(media.duration));
    // Types 2 and 3 have their play time set by hand, so their duration gets the clock icon. For
    // other types it is plain text.
    if (media.type == 2 || media.type == 3) {
        duration.maxWidth = 0;
        duration.iconsAfterText = true;
        duration.icons.append({ icons::icon(icons::Kind::Clock, red), QStringLiteral("clock ") + number, 18,
            [bloc, playlist, context, index] { pickDuration(context, bloc, playlist, index); } });
    }
    row.cells.append(duration);
    DataCell url = text(media.url);
    // The URL is copied into the handler, as the reference to the media would not survive a change
    // of the list.
    url.icons.append({ icons::icon(icons::Kind::Copy, red), QStringLiteral("copy ") + number, 20,
        [url = media.url] { QGuiApplication::clipboard()->setText(url); } });
    row.cells.append(url);
    row.background = withOpacity(red, index % 2 == 1 ? 0.10 : 0.01);
    return row;
}

PaginatedDataTableCustom* mediaTable(QWidget* context, BlocBulletin* bloc, const MediaList& playlist,
    int sortColumnIndex, bool sortAscending, bool logsCallApi, PaginatedDataTableCustom* shown)
{
    // Must come before the source is made: it writes the row numbers into the playlist that getRow
    // then shows.
    const qint64 total = numberAndSum(*playlist);
    if (BlocRef(bloc).get())
        bloc->sinkTotalDuration(total);
    const int rows = int(playlist->size());
    // Up to five rows fit on one page of just that size: 3 rows give 3 per page. From six on the
    // page is fixed: 6 rows give pages of 5 and 1.
    const int rowsPerPage = rows < 6 ? rows : 5;
    if (!shown) {
        shown = new PaginatedDataTableCustom(
            PlaylistDataTable::columns(), rowsPerPage, sortAscending, sortColumnIndex, nullptr, nullptr);
        shown->setFooterVisible(true);
    }
    // Remembered before setArguments replaces it. Each source is a child of the table, so without
    // the deletion below one would pile up with every drawing. It is deleted later, not at once,
    // because this drawing may have been started by a handler of one of its own rows.
    QPointer<DataTableSource> old = shown->source();
    auto* source = new PlaylistDataTable(bloc, context, playlist, logsCallApi, shown);
    shown->setArguments(PlaylistDataTable::columns(), rowsPerPage, sortAscending, sortColumnIndex, source);
    if (old)
        old->deleteLater();
    return shown;
}

} // namespace bulletin
