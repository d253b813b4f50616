/*
 * Posts one body to the print service and returns the HTTP status with the reply's body. An HTTP
 * error status is still a reply; PrintServiceError is kept for an unusable URL or an exchange that
 * brought no status.
 */
#include "bloc/print/print_service_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace label_print {

QCoro::Task<PrintReply> postToPrintService(QString url, QByteArray body)
{
    const QUrl target(url, QUrl::StrictMode);
    // A relative URL can pass isValid(), so host and scheme are checked as well.
    if (!target.isValid() || target.host().isEmpty()
        || (target.scheme() != u"http"_s && target.scheme() != u"https"_s))
        throw PrintServiceError(u"invalid print URL: "_s + url);

    QNetworkRequest request(target);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    request.setRawHeader("Access-Control-Allow-Origin", "*");
    request.setRawHeader("Access-Control-Allow-Methods", "GET, POST, OPTIONS, PUT, PATCH, DELETE");
    // A redirect is returned to the caller with its 3xx status instead of being followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // A manager per request: its connection goes with it once the reply is read.
    auto manager = std::make_unique<QNetworkAccessManager>();
    // Declared after the manager so that it is destroyed first; the manager owns its replies and
    // would otherwise delete this one too.
    std::unique_ptr<QNetworkReply> reply(manager->post(request, body));
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw PrintServiceError(reply->errorString());
    co_return PrintReply { status.toInt(), reply->readAll() };
}

} // namespace label_print
