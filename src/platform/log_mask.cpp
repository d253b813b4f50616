#include "platform/log_mask.h"

#include <QStringList>

#include <algorithm>

namespace log_mask {

namespace {

// Parts that mark a secret wherever they stand in a name: "pass" covers "txtPassOld" and
// "admin_password", "auth" is left out so "author" stays visible.
constexpr QStringView kSecretParts[]
    = { u"pass", u"pwd", u"token", u"secret", u"credential", u"authorization", u"bearer", u"apikey" };

// "key" only as a word of its own at the end: "txtThingKey", "thing_key", "key"; not "monkey".
bool endsWithKeyWord(QStringView name)
{
    if (name.compare(u"key", Qt::CaseInsensitive) == 0)
        return true;
    if (name.size() < 4 || !name.endsWith(u"key", Qt::CaseInsensitive))
        return false;
    const QChar before = name.at(name.size() - 4);
    return before == u'_' || before == u'-' || name.at(name.size() - 3) == u'K';
}

} // namespace

bool isSecretName(QStringView name)
{
    for (const QStringView part : kSecretParts)
        if (name.contains(part, Qt::CaseInsensitive))
            return true;
    return endsWithKeyWord(name);
}

nlohmann::ordered_json withoutSecrets(nlohmann::ordered_json json)
{
    if (json.is_array()) {
        for (auto& item : json)
            item = withoutSecrets(std::move(item));
    } else if (json.is_object()) {
        for (auto it = json.begin(); it != json.end();) {
            if (isSecretName(QString::fromStdString(it.key()))) {
                it = json.erase(it);
            } else {
                *it = withoutSecrets(std::move(*it));
                ++it;
            }
        }
    }
    return json;
}

QString pairsText(const QList<QPair<QString, QString>>& pairs)
{
    QStringList out;
    out.reserve(pairs.size());
    for (const auto& [name, value] : pairs)
        if (!isSecretName(name))
            out << name + QStringLiteral(": ") + value;
    return QLatin1Char('{') + out.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString maskedUrl(QStringView url, bool maskQuery)
{
    // Where a password might be, whatever stands around it: from the first ":" after "://" (or,
    // in a URL without "//", after the scheme's own ":") to the URL's last "@" after it. That
    // over-masks a port and path with an "@" in them, never the other way round.
    const qsizetype scheme = url.indexOf(QStringView(u"://"));
    const qsizetype from = scheme < 0 ? url.indexOf(u':') + 1 : scheme + 3;
    const qsizetype colon = scheme < 0 && from == 0 ? -1 : url.indexOf(u':', from);
    const qsizetype at = url.lastIndexOf(u'@');
    const bool password = colon >= 0 && at > colon;
    // The query may start at any "?" after "://", also one that a password holds.
    const qsizetype query = maskQuery ? url.indexOf(u'?', from) : -1;

    QString out;
    if (query >= 0 && (!password || query < at)) {
        // A query inside what may be a password, or before it: both go from the first of them on.
        const qsizetype cut = password ? std::min(colon, query) : query;
        return out.append(url.first(cut + 1)).append(kMask);
    }
    if (!password)
        return url.toString();
    out.append(url.first(colon + 1)).append(kMask);
    if (query < 0)
        return out.append(url.sliced(at));
    return out.append(url.sliced(at, query + 1 - at)).append(kMask);
}

nlohmann::ordered_json withUrlsMasked(nlohmann::ordered_json json)
{
    if (json.is_string()) {
        const QString text = QString::fromStdString(json.get_ref<const std::string&>());
        const QString masked = maskedUrl(text, false);
        if (masked != text)
            json = masked.toStdString();
    } else if (json.is_structured()) {
        for (auto& item : json)
            item = withUrlsMasked(std::move(item));
    }
    return json;
}

QString bodyWithUrlsMasked(const QByteArray& body)
{
    const nlohmann::ordered_json json
        = nlohmann::ordered_json::parse(body.begin(), body.end(), nullptr, false);
    if (!json.is_discarded()) {
        nlohmann::ordered_json masked = withUrlsMasked(json);
        if (masked != json)
            return QString::fromStdString(
                masked.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return QString::fromUtf8(body);
}

} // namespace log_mask
