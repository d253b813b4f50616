#include "platform/log_mask.h"

#include "platform/json_reader.h"

#include <QStringList>

#include <algorithm>
#include <tuple>
#include <utility>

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

// Schemes a URL without "//" is written with. A value that starts with any other word and ":"
// is taken for "user:password@host".
bool isWellKnownScheme(QStringView word)
{
    static constexpr QStringView kSchemes[] = { u"icecast", u"http", u"https", u"mqtt", u"mqtts", u"ws",
        u"wss", u"tcp", u"ssl", u"tls", u"udp", u"ftp", u"ftps", u"sftp", u"ssh", u"rtsp", u"rtmp", u"srt",
        u"file", u"mailto", u"tel", u"urn", u"data" };
    for (const QStringView scheme : kSchemes)
        if (word.compare(scheme, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isSchemeLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+'
        || c == u'-' || c == u'.';
}

// How many backslashes stand right before `at`.
qsizetype backslashesBefore(QStringView text, qsizetype at)
{
    qsizetype count = 0;
    while (count < at && text.at(at - count - 1) == u'\\')
        ++count;
    return count;
}

bool endsWord(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

bool isPort(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Where the URL whose authority starts at `from` (after its "://") ends. With `quote` standing
// right before its scheme behind `depth` backslashes (a text of JSON): at the first such quote
// behind no more of them (one behind more is inside the text, as a password may hold it), at a
// double quote within single ones, or at a line break; a blank is part of the text. Otherwise at a
// blank, a double quote (no URL holds one raw) or a control character, unless that blank cuts a
// login short: where the authority read so far holds a ":" that no port's digits follow and no
// "@", a password with a blank in it runs on to the next "@" of the line that no "/", "?", "#",
// double quote or control character comes before.
qsizetype urlEnd(QStringView line, qsizetype from, QChar quote, qsizetype depth)
{
    qsizetype end = from;
    if (!quote.isNull()) {
        while (end < line.size() && line.at(end).category() != QChar::Other_Control
            && !(line.at(end) == quote && backslashesBefore(line, end) <= depth)
            && !(quote == u'\'' && line.at(end) == u'"'))
            ++end;
        return end;
    }
    // A raw '"' ends a URL (no URL holds one, and JSON around a URL in free text closes with
    // one), but for one inside the authority that only a password's text and its "@" follow, as
    // in "http://admin:pa"ss@host": that one a password holds.
    const auto quotedPassword = [line](qsizetype at) {
        while (++at < line.size()) {
            const QChar c = line.at(at);
            if (c == u'@')
                return true;
            if (c == u'"' || c == u'/' || c == u'?' || c == u'#' || endsWord(c))
                return false;
        }
        return false;
    };
    const auto wordEnd = [line, from, &quotedPassword](qsizetype at) {
        bool authority = true;
        for (qsizetype i = from; i < at && authority; ++i)
            authority = line.at(i) != u'/' && line.at(i) != u'?' && line.at(i) != u'#';
        for (; at < line.size() && !endsWord(line.at(at)); ++at) {
            const QChar c = line.at(at);
            if (c == u'/' || c == u'?' || c == u'#')
                authority = false;
            else if (c == u'"' && !(authority && quotedPassword(at)))
                break;
        }
        return at;
    };
    end = wordEnd(from);
    QStringView authority = line.sliced(from, end - from);
    for (const QChar stop : { u'/', u'?', u'#' })
        if (const qsizetype at = authority.indexOf(stop); at >= 0)
            authority = authority.first(at);
    const qsizetype colon = authority.indexOf(u':');
    if (colon < 0 || authority.contains(u'@') || isPort(authority.sliced(colon + 1)))
        return end;
    for (qsizetype at = end; at < line.size(); ++at) {
        const QChar c = line.at(at);
        if (c == u'@')
            return wordEnd(at);
        if (c == u'/' || c == u'?' || c == u'#' || c == u'"' || c.category() == QChar::Other_Control)
            break;
    }
    return end;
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

namespace {

// The next "://" at or after `from`, or ":\/\/" as a JSON text may write it: where it is (-1 when
// there is none) and how long. Each is looked for again only once the look has passed the last
// one found, so a line is read once however many URLs it holds.
class Separators {
public:
    explicit Separators(QStringView line)
        : m_line(line)
    {
    }
    std::pair<qsizetype, qsizetype> next(qsizetype from)
    {
        if (m_plain != -1 && m_plain < from)
            m_plain = m_line.indexOf(QStringView(u"://"), from);
        if (m_escaped != -1 && m_escaped < from)
            m_escaped = m_line.indexOf(QStringView(u":\\/\\/"), from);
        if (m_escaped >= 0 && (m_plain < 0 || m_escaped < m_plain))
            return { m_escaped, 5 };
        return { m_plain, 3 };
    }

private:
    QStringView m_line;
    qsizetype m_plain = -2; // -2: not looked for yet
    qsizetype m_escaped = -2;
};

// maskedUrl's rule, the authority starting at `from`.
QString maskedFrom(QStringView url, qsizetype from, bool maskQuery)
{
    const qsizetype colon = url.indexOf(u':', from);
    const qsizetype at = url.lastIndexOf(u'@');
    qsizetype start = colon;
    // A "/", "?" or "#" between two "@" may have cut a password short, so that what was taken
    // out of it left the rest standing after the user name ("source@ss/word@host"): from the
    // first "@" on.
    const qsizetype firstAt = url.indexOf(u'@', from);
    if (firstAt >= 0 && firstAt < at && (start < 0 || firstAt < start)) {
        const QStringView between = url.sliced(firstAt, at - firstAt);
        if (between.contains(u'/') || between.contains(u'?') || between.contains(u'#'))
            start = firstAt;
    }
    const bool password = start >= 0 && at > start;
    // The query may start at any "?" after "://", also one that a password holds.
    const qsizetype query = maskQuery ? url.indexOf(u'?', from) : -1;

    QString out;
    if (query >= 0 && (!password || query < at)) {
        // A query inside what may be a password, or before it: both go from the first of them on.
        const qsizetype cut = password ? std::min(start, query) : query;
        return out.append(url.first(cut + 1)).append(kMask);
    }
    if (!password)
        return url.toString();
    out.append(url.first(start + 1)).append(kMask);
    if (query < 0)
        return out.append(url.sliced(at));
    return out.append(url.sliced(at, query + 1 - at)).append(kMask);
}

} // namespace

QString maskedUrl(QStringView url, bool maskQuery)
{
    // Where a password might be, whatever stands around it: from the first ":" after "://" to
    // the URL's last "@" after it. That over-masks a port and path with an "@" in them, never the
    // other way round.
    const qsizetype scheme = url.indexOf(QStringView(u"://"));
    qsizetype from = scheme + 3;
    if (scheme < 0) {
        // Without "//": "scheme:user:password@host" keeps its scheme; in "user:password@host"
        // (a device address typed with its login) the first ":" starts the password.
        const qsizetype first = url.indexOf(u':');
        from = first > 0 && isWellKnownScheme(url.first(first)) ? first + 1 : 0;
    }
    return maskedFrom(url, from, maskQuery);
}

QString withUrlPasswordsMasked(const QString& line)
{
    if (!line.contains(u'@'))
        return line;
    const QStringView text(line);
    QString out;
    qsizetype copied = 0; // all before it is in `out`, once a URL was masked
    qsizetype from = 0;
    Separators separators(text);
    // Where the last quoted URL read without a login ends. A quoted URL whose quote stands before
    // that ends within it (its quote did not end that one, so it is of the same kind escaped
    // deeper, or a single one in double quotes, and what ended that one ends it), so it holds no
    // login either: it is passed over without being read to its end again, and URLs nested in
    // one another cost the line once.
    qsizetype quotedEnd = -1;
    for (auto [separator, length] = separators.next(0); separator >= 0;
         std::tie(separator, length) = separators.next(from)) {
        qsizetype start = separator;
        while (start > from && isSchemeLetter(text.at(start - 1)))
            --start;
        // No scheme: no URL starts here, and none is skipped over ("reply :\/\/icecast://...").
        if (start == separator) {
            from = separator + length;
            continue;
        }
        QChar quote;
        qsizetype depth = 0;
        if (start > 0 && (text.at(start - 1) == u'"' || text.at(start - 1) == u'\'')) {
            quote = text.at(start - 1);
            depth = backslashesBefore(text, start - 1);
        }
        if (!quote.isNull() && start - 1 < quotedEnd) {
            from = separator + length;
            continue;
        }
        const qsizetype end = urlEnd(text, separator + length, quote, depth);
        const QStringView url = text.sliced(start, end - start);
        const bool login = url.contains(u'@');
        // A quoted text without a login may end before a URL that starts inside it ("'1:\/\/h'"
        // and "http://u:pw@h" after it): that one is read on its own. Elsewhere what follows in
        // the same word is part of this URL.
        from = quote.isNull() || login ? end : separator + length;
        if (!login) {
            if (!quote.isNull())
                quotedEnd = end;
            continue;
        }
        const QString shown = maskedFrom(url, separator + length - start, false);
        if (shown == url)
            continue;
        out.append(text.sliced(copied, start - copied)).append(shown);
        copied = end;
    }
    if (copied == 0)
        return line;
    return out.append(text.sliced(copied));
}

nlohmann::ordered_json withUrlsMasked(
    nlohmann::ordered_json json, std::initializer_list<std::string_view> queryMembers)
{
    const auto masked = [](nlohmann::ordered_json& text, bool maskQuery) {
        const QString plain = QString::fromStdString(text.get_ref<const std::string&>());
        const QString shown = maskedUrl(plain, maskQuery);
        if (shown != plain)
            text = shown.toStdString();
    };
    if (json.is_string()) {
        masked(json, false);
    } else if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            const bool query
                = std::find(queryMembers.begin(), queryMembers.end(), it.key()) != queryMembers.end();
            if (query && it->is_string())
                masked(*it, true);
            else
                *it = withUrlsMasked(std::move(*it), queryMembers);
        }
    } else if (json.is_array()) {
        for (auto& item : json)
            item = withUrlsMasked(std::move(item), queryMembers);
    }
    return json;
}

QString bodyWithUrlsMasked(const QByteArray& body)
{
    // Read as records are: in linear time, and no deeper than the masking and writing back below
    // may recurse (a deeper body is logged as it came, under the writer's URL rule).
    const json_reader::Result read = json_reader::read(body, json_reader::kMaxDepth);
    if (read.failure == json_reader::Result::Failure::None) {
        const nlohmann::ordered_json& json = read.value;
        nlohmann::ordered_json masked = withUrlsMasked(json);
        if (masked != json)
            return QString::fromStdString(
                masked.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return QString::fromUtf8(body);
}

} // namespace log_mask
