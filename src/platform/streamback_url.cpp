#include "platform/streamback_url.h"

#include "platform/deployment_config.h"
#include "platform/http_client.h"
#include "platform/url_user_part.h"
#include "platform/utf8.h"

#include <QUrl>

namespace streamback {

namespace {
bool isIcecast(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("icecast"), Qt::CaseInsensitive) == 0;
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// "%" and two hex digits as the byte they stand for; a "%" without them stays as typed. Escapes
// that do not make UTF-8 leave the whole password as typed rather than make a U+FFFD of it.
QString decodedPassword(QStringView typed)
{
    QByteArray bytes;
    bytes.reserve(typed.size());
    qsizetype plain = 0; // where the text not yet copied starts
    for (qsizetype i = typed.indexOf(u'%'); i >= 0; i = typed.indexOf(u'%', i + 1)) {
        const int high = i + 2 < typed.size() ? hexValue(typed[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(typed[i + 2]) : -1;
        if (low < 0)
            continue;
        bytes.append(typed.sliced(plain, i - plain).toUtf8()).append(char(high * 16 + low));
        plain = i + 3;
    }
    bytes.append(typed.sliced(plain).toUtf8());
    if (std::optional<QString> text = decodeUtf8Strict(bytes))
        return *std::move(text);
    return typed.toString();
}

} // namespace

QString defaultSourceUrl()
{
    return QStringLiteral("icecast://source@") + deployment::streambackHost()
        + QStringLiteral(":1724/dorvik_test");
}

QString withSourcePassword(const QString& stored, const QString& password)
{
    const QString url = stored.trimmed();
    const qsizetype scheme = url.indexOf(QStringView(u"://"));
    if (password.isEmpty() || scheme < 0
        || QStringView(url).first(scheme).compare(u"icecast", Qt::CaseInsensitive) != 0)
        return url;
    // Put in as written, the rest of the URL untouched, so takePassword reads it back. Only
    // unreserved characters stay as they are, so no device parser can mistake a ":" or "@".
    const QString encoded = QLatin1Char(':') + QString::fromLatin1(http::encodeQueryComponent(password));
    const UrlUserPart user = urlUserPart(url);
    // Without a host the password would land where no reader finds it again.
    if (user.reading == UrlUserPart::Reading::Unreadable || !user.hasHost())
        return url;
    if (user.reading == UrlUserPart::Reading::None) // an empty user name with the password
        return QString(url).insert(scheme + 3, encoded + QLatin1Char('@'));
    if (user.hasPassword())
        return url.first(user.colon) + encoded + url.sliced(user.at);
    return QString(url).insert(user.at, encoded);
}

QString listenerUrl(const QString& stored)
{
    const QString url = stored.trimmed();
    QUrl parsed(url);
    if (!isIcecast(parsed))
        return url;
    parsed.setScheme(QStringLiteral("http"));
    parsed.setUserInfo(QString());
    return parsed.toString(QUrl::FullyEncoded);
}

namespace {

TypedUrl takenFrom(const QString& text, const UrlUserPart& user)
{
    if (user.password(text).isEmpty())
        return { text, QString() };
    return { text.first(user.colon) + text.sliced(user.at), decodedPassword(user.password(text)) };
}

} // namespace

TypedUrl takePassword(const QString& typed)
{
    const QString text = typed.trimmed();
    const UrlUserPart user = urlUserPart(text);
    if (user.reading == UrlUserPart::Reading::Unreadable)
        return { typed, QString(), false };
    return takenFrom(text, user);
}

TypedUrl takeStoredPassword(const QString& stored)
{
    const TypedUrl typed = takePassword(stored);
    if (typed.readable)
        return typed;
    const QString text = stored.trimmed();
    const UrlUserPart user = userPartBeforeAnyHost(text);
    return user.hasPassword() ? takenFrom(text, user) : typed;
}

bool readsOneWay(const QString& typed)
{
    return ::readsOneWay(typed.trimmed());
}

bool usable(const QString& url, const QString& password)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return true;
    const UrlUserPart typed = urlUserPart(text);
    if (!typed.hasHost())
        return false;
    // Any password shows whether one can be put in and read back.
    const QString probe = password.isEmpty() ? QStringLiteral("x") : password;
    const QString source = withSourcePassword(text, probe);
    // As the device reads it.
    const UrlUserPart sent = standardUrlUserPart(source);
    return sent.hasPassword() && decodedPassword(sent.password(source)) == probe
        && sent.hostAndPort(source) == typed.hostAndPort(text);
}

} // namespace streamback
