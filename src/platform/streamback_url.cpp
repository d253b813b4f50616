#include "platform/streamback_url.h"

#include "platform/deployment_config.h"
#include "platform/http_client.h"

#include <QUrl>

namespace streamback {

namespace {
bool isIcecast(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("icecast"), Qt::CaseInsensitive) == 0;
}
} // namespace

QString defaultSourceUrl()
{
    return QStringLiteral("icecast://source@") + deployment::streambackHost()
        + QStringLiteral(":1724/dorvik_test");
}

QString withSourcePassword(const QString& url, const QString& password)
{
    QUrl parsed(url);
    if (password.isEmpty() || !isIcecast(parsed))
        return url;
    // Only unreserved characters stay as they are, so no device parser can mistake a ":" or "@".
    parsed.setPassword(QString::fromLatin1(http::encodeQueryComponent(password)), QUrl::TolerantMode);
    return parsed.toString(QUrl::FullyEncoded);
}

QString listenerUrl(const QString& url)
{
    QUrl parsed(url);
    if (!isIcecast(parsed))
        return url;
    parsed.setScheme(QStringLiteral("http"));
    parsed.setUserInfo(QString());
    return parsed.toString(QUrl::FullyEncoded);
}

TypedUrl takePassword(const QString& typed)
{
    QUrl parsed(typed.trimmed());
    if (!parsed.isValid() || parsed.password().isEmpty())
        return { typed, QString() };
    const QString password = parsed.password(QUrl::FullyDecoded);
    parsed.setPassword(QString());
    return { parsed.toString(QUrl::FullyEncoded), password };
}

} // namespace streamback
