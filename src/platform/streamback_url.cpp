#include "platform/streamback_url.h"

#include "platform/deployment_config.h"
#include "platform/http_client.h"
#include "platform/url_user_part.h"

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
    // Read as written: QUrl takes "source:ab" of "icecast://source:ab/cd@host" for host and port.
    const QString text = typed.trimmed();
    const std::optional<UrlUserPart> user = urlUserPart(text);
    if (!user || user->password(text).isEmpty())
        return { typed, QString() };
    return { text.first(user->colon).append(QStringView(text).sliced(user->at)),
        QUrl::fromPercentEncoding(user->password(text).toUtf8()) };
}

} // namespace streamback
