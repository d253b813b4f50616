/*
 * Fetches one page of the media library and turns the reply into values for a bloc's streams.
 * getMedias numbers the request and awaits requestMedias, which sends the GET and has
 * interpretReply read the body; then it pushes the fields of the Outcome that are set. Failures
 * travel as a message or as an empty Outcome, and an unset field leaves its stream as it was.
 */
#include "bloc/media_library.h"

#include "bloc/bloc_base.h"
#include "bloc/large_reply.h"
#include "platform/debug_log.h"
#include "platform/deployment_config.h"
#include "platform/http_client.h"
#include "platform/log_mask.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"

namespace media_library {

QString mediasUrl(const QString& adminBase, qint64 offset, const QString& name, int type)
{
    return adminBase + QStringLiteral("/admin") + QStringLiteral("/medias?")
        + http::encodeQuery({
            { QStringLiteral("limit"), QString::number(pageLimit) },
            { QStringLiteral("offset"), QString::number(offset) },
            { QStringLiteral("name"), name },
            { QStringLiteral("media_id"), QStringLiteral("0") },
            { QStringLiteral("type"), QString::number(type) },
        });
}

Outcome interpretReply(qint64 offset, int status, const QByteArray& body)
{
    Outcome outcome;
    // Another status becomes a message of status and body, such as "404: not found", with no page
    // number, so the page on screen stays.
    if (status != 200) {
        outcome.message = QString::number(status) + QStringLiteral(": ") + QString::fromUtf8(body);
        return outcome;
    }
    try {
        const OrderedJson json = decodeJsonObject(body);
        const auto items = json.find("items");
        // Only a missing or null list is reported here; an empty array goes on to the page number
        // below.
        if (items == json.end() || items->is_null()) {
            outcome.message = QStringLiteral("danh sách trống");
            return outcome;
        }
        MediaResponse page = MediaResponse::fromJson(json);
        if (page.items.isEmpty()) {
            // An empty page counts one back: with 10 items a page, offset 20 gives 2, the page
            // before the one asked for, and offset 0 gives 0. Page and total stay unset, so the
            // rows on screen remain.
            outcome.pageNumber = int(offset / pageLimit);
        } else {
            // Pages count from 1: offset 20 gives 20 / 10 + 1 = 3.
            outcome.pageNumber = int(offset / pageLimit + 1);
            // The total has to be read before the next line moves the page away.
            outcome.total = page.total;
            outcome.page = std::move(page);
        }
    } catch (const JsonFormatError& error) {
        outcome.message = error.message();
    } catch (const JsonTypeError& error) {
        // A page of the wrong shape is not shown, and the technician is not told.
        debugLog(QStringLiteral("getMedias: ") + error.message());
    }
    return outcome;
}

QCoro::Task<Outcome> requestMedias(qint64 offset, QString name, int type)
{
    const QString url = mediasUrl(deployment::adminBaseUrl(), offset, name, type);
    try {
        // A named request: GCC 12 mishandles temporaries inside a co_await expression.
        auto request = MyHttpOverrides::createHttpClient().get(url, GlobalVariable::httpHeadersVirelAdmin());
        const http::Response response = co_await std::move(request);
        debugLogBody(QStringLiteral("getMedias: ") + QString::number(response.statusCode) + QLatin1Char(' '),
            response.body, &log_mask::bodyWithUrlsMasked);
        // The bloc drops a reply that a newer request overtook, so one read off the window thread
        // needs no line of its own.
        auto reading = large_reply::decoded(
            response.body, [offset, status = response.statusCode](const QByteArray& body) {
                // Runs on the worker thread when the body is over 64 KiB, so the lambda holds its
                // own offset and status and must not touch the bloc.
                return interpretReply(offset, status, body);
            });
        // An exception from the worker is rethrown here, inside the try, so the handlers below
        // cover it too.
        Outcome outcome = co_await reading;
        co_return outcome;
    } catch (const http::HttpFailure& failure) {
        Outcome outcome;
        outcome.message = failure.text();
        co_return outcome;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("getMedias: ") + QString::fromUtf8(error.what()));
    }
    co_return Outcome {};
}

} // namespace media_library

QCoro::Task<> MediaLibraryBloc::getMedias(qint64 offset, QString name, int type)
{
    // Taken before the await, during which the bloc may be destroyed. The check afterwards tests
    // the guard first, because the counter is a member and must not be read once the bloc is gone.
    OwnerGuard<QObject> owner(mediaLibraryOwner());
    // Two quick calls get 1 and 2; when reply 1 arrives, the counter reads 2 and the reply is
    // dropped.
    const quint64 request = ++m_latestMediaRequest;
    const media_library::Outcome outcome = co_await media_library::requestMedias(offset, name, type);
    if (!owner || request != m_latestMediaRequest)
        co_return; // the page went, or a newer request decides what is shown
    if (outcome.message)
        sinkMediaLibraryMessage(*outcome.message);
    if (outcome.page)
        sinkMedias(*outcome.page);
    if (outcome.pageNumber)
        sinkPage(*outcome.pageNumber);
    if (outcome.total) {
        // Clamped before narrowing to int: -5 gives 0, and 3000000000 gives 2147483647.
        sinkTotalMediaInfo(int(std::clamp<qint64>(*outcome.total, 0, std::numeric_limits<int>::max())));
    }
}
