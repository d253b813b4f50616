#include "platform/log_mask.h"

#include "platform/url_user_part.h"

#include <QStringList>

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
    const std::optional<UrlUserPart> user = urlUserPart(url);
    QString out;
    qsizetype kept = 0;
    if (user && user->hasPassword()) {
        out.append(url.first(user->colon + 1)).append(kMask);
        kept = user->at;
    }
    // The query starts after the host: a "?" in the password is the password's.
    const qsizetype query = maskQuery ? url.indexOf(u'?', user ? user->at : 0) : -1;
    if (query < 0)
        return out.append(url.sliced(kept));
    return out.append(url.sliced(kept, query + 1 - kept)).append(kMask);
}

} // namespace log_mask
