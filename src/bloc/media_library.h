#pragma once

#include "bloc/stream.h"
#include "entity/media_response.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace media_library {

// Items per page; the server's limit of every request.
inline constexpr int pageLimit = 10;

// adminBase + "/admin/medias?limit=10&offset=O&name=N&media_id=0&type=T", the name
// percent-encoded as a query value (a blank is "%20").
QString mediasUrl(const QString& adminBase, qint64 offset, const QString& name, int type);

// What one reply means for the streams of the bloc that asked.
struct Outcome {
    std::optional<QString> message; // for the message stream
    std::optional<MediaResponse> page; // a page with items
    std::optional<int> pageNumber;
    std::optional<qint64> total;
};

// Reads the reply to a request for `offset`. A body of the wrong shape gives an empty outcome
// (it is only logged); a body that is not JSON gives the decoder's text as the message.
Outcome interpretReply(qint64 offset, int status, const QByteArray& body);

// Sends one request with the administration header set as it stands, logs the reply and reads
// it. Never throws: a request that gets no answer gives its failure text as the message.
QCoro::Task<Outcome> requestMedias(qint64 offset, QString name, int type);

} // namespace media_library

// The media-library side of a bloc: the streams a media-library dialog draws from and the fetch
// that fills them. The home bloc offers it to the picker of the settings dialog; the blocs of
// the pages with bulletins offer it to their add-media dialogs.
class MediaLibraryBloc {
public:
    virtual ~MediaLibraryBloc() = default;

    // Fetches one page and pushes what the reply means into the streams. Replies can overtake
    // each other; one that arrives after a newer request of this bloc was sent is dropped, so
    // the screen always follows the technician's last action. Completes when the reply has been
    // handled (or dropped); never throws.
    QCoro::Task<> getMedias(qint64 offset, QString name, int type);

    // The type filter: -1 all, 1 file, 3 link, 2 FM, 5 header.
    BLOC_STREAM(int, TypeMedia)
    // The page on screen, pushed only when it has items.
    BLOC_STREAM(MediaResponse, Medias)
    // The total of the last page with items.
    BLOC_STREAM(qint64, TotalMediaInfo)
    // The sorted column and direction of the page on screen.
    BLOC_STREAM(int, ColumnIndex)
    BLOC_STREAM(bool, Ascending)

public:
    // The page number: one stream, offered as streamPageMedia / sinkPage.
    Stream<int>& streamPageMedia() { return m_pageMedia; }
    void sinkPage(int page) { m_pageMedia.sink(page); }

    // The bloc itself: getMedias stops when it is gone by the time the reply arrives, and so
    // do the dialogs that draw from it.
    virtual QObject* mediaLibraryOwner() = 0;

protected:
    // The bloc's message stream, for the failure texts.
    virtual void sinkMediaLibraryMessage(const QString& text) = 0;

private:
    Stream<int> m_pageMedia;
    quint64 m_latestMediaRequest = 0;
};
