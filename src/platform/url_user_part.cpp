#include "platform/url_user_part.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool endsAuthority(QChar c)
{
    return c == u'/' || c == u'?' || c == u'#';
}

// Any text is a host name but for these: names that are not ASCII, "_" and "+" are hosts too.
bool isHostChar(QChar c)
{
    return !c.isSpace() && c.category() != QChar::Other_Control && c != u'@' && !endsAuthority(c);
}

// A host (a name, or an IP literal in brackets) with an optional ":" and port of digits (an empty
// port is a port left out), and nothing else.
bool isHostAndPort(QStringView text)
{
    qsizetype end = 0;
    if (text.startsWith(u'[')) {
        end = text.indexOf(u']');
        if (end < 2)
            return false;
        ++end;
    } else {
        while (end < text.size() && text[end] != u':')
            ++end;
        if (end == 0)
            return false;
    }
    for (const QChar c : text.first(end))
        if (!isHostChar(c))
            return false;
    if (end == text.size())
        return true;
    if (text[end] != u':')
        return false;
    for (const QChar c : text.sliced(end + 1))
        if (!isDigit(c))
            return false;
    return true;
}

qsizetype authorityEnd(QStringView url, qsizetype from)
{
    while (from < url.size() && !endsAuthority(url[from]))
        ++from;
    return from;
}

// The end of the host and port that starts after the "@" at `at`, or -1 when no sound one does. A
// host holds no "@", so the look stops at the next one: the candidates are tried from the last
// "@" back, and each then reads only as far as the one tried before it.
qsizetype hostAfter(QStringView url, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < url.size() && !endsAuthority(url[end])) {
        if (url[end] == u'@')
            return -1;
        ++end;
    }
    return isHostAndPort(url.sliced(at + 1, end - at - 1)) ? end : -1;
}

UrlUserPart read(QStringView url, bool typedToo)
{
    UrlUserPart part;
    // The scheme itself is not checked: a password after a mistyped one is still taken out.
    const qsizetype scheme = url.indexOf(QStringView(u"://"));
    if (scheme < 0)
        return part;
    const qsizetype user = scheme + 3;
    const qsizetype end = authorityEnd(url, user);
    const QStringView authority = url.sliced(user, end - user);

    // As URLs are read. "name:" cut short by a "/", "?" or "#" with an "@" after it is no host
    // with an empty port to the tool: it is a password that starts with one of them.
    const qsizetype lastAt = authority.lastIndexOf(u'@');
    const bool cutAfterColon
        = typedToo && lastAt < 0 && authority.endsWith(u':') && url.indexOf(u'@', end) >= 0;
    if (isHostAndPort(authority.sliced(lastAt + 1)) && !cutAfterColon) {
        part.host = user + lastAt + 1;
        part.hostEnd = end;
        if (lastAt < 0)
            return part;
        part.reading = UrlUserPart::Reading::UserPart;
        part.user = user;
        part.at = user + lastAt;
        const qsizetype colon = authority.first(lastAt).indexOf(u':');
        part.colon = colon < 0 ? -1 : user + colon;
        return part;
    }
    if (!typedToo)
        return part;

    // A raw "/", "?" or "#" in the password: it runs to the last "@" before a host, a password's
    // own "@" being followed by more password. A user part without a ":" holds no password, so
    // its host stays where it is (a mistyped port does not make one).
    const qsizetype colon = authority.indexOf(u':');
    if (colon < 0 || (lastAt >= 0 && colon > lastAt))
        return part;
    const qsizetype at = url.lastIndexOf(u'@');
    for (qsizetype candidate = at; candidate > user + colon;
         candidate = url.lastIndexOf(u'@', candidate - 1)) {
        if (const qsizetype hostEnd = hostAfter(url, candidate); hostEnd >= 0) {
            part.reading = UrlUserPart::Reading::UserPart;
            part.user = user;
            part.colon = user + colon;
            part.at = candidate;
            part.host = candidate + 1;
            part.hostEnd = hostEnd;
            return part;
        }
    }
    if (at > user + colon)
        part.reading = UrlUserPart::Reading::Unreadable;
    return part;
}

} // namespace

UrlUserPart urlUserPart(QStringView url)
{
    return read(url, true);
}

UrlUserPart standardUrlUserPart(QStringView url)
{
    return read(url, false);
}
