#include "platform/url_user_part.h"

#include <optional>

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

// The authority of a URL: from after "scheme://" to the first "/", "?" or "#"; none without "://".
struct Authority {
    qsizetype user = -1;
    qsizetype end = -1;
};

Authority authorityOf(QStringView url)
{
    // The scheme itself is not checked: a password after a mistyped one is still taken out.
    const qsizetype scheme = url.indexOf(QStringView(u"://"));
    if (scheme < 0)
        return {};
    return { scheme + 3, authorityEnd(url, scheme + 3) };
}

// As URLs are read: the authority's last "@" ends the user part, its first ":" starts the
// password, and the rest must be a sound host and port.
UrlUserPart asUrlsAreRead(QStringView url, Authority at)
{
    UrlUserPart part;
    const QStringView authority = url.sliced(at.user, at.end - at.user);
    const qsizetype lastAt = authority.lastIndexOf(u'@');
    if (!isHostAndPort(authority.sliced(lastAt + 1)))
        return part;
    part.host = at.user + lastAt + 1;
    part.hostEnd = at.end;
    if (lastAt < 0)
        return part;
    part.reading = UrlUserPart::Reading::UserPart;
    part.user = at.user;
    part.at = at.user + lastAt;
    const qsizetype colon = authority.first(lastAt).indexOf(u':');
    part.colon = colon < 0 ? -1 : at.user + colon;
    return part;
}

// Where a password running past the authority would start: just after the authority's first
// ":", when that ":" lies before the user part's end (no "@" at all counts as no end); -1 when
// the user part holds no ":" and so no password.
qsizetype passwordStart(QStringView url, Authority at)
{
    const QStringView authority = url.sliced(at.user, at.end - at.user);
    const qsizetype lastAt = authority.lastIndexOf(u'@');
    const qsizetype colon = authority.indexOf(u':');
    if (colon < 0 || (lastAt >= 0 && colon > lastAt))
        return -1;
    return at.user + colon + 1;
}

// The password running from the user name's first ":" to the last "@" followed by a host, a
// password's own "@" being followed by more password: how a raw "/", "?" or "#" in a password
// is read. A user part without a ":" holds no password, so it gives no such reading (a mistyped
// port does not move a host).
UrlUserPart toTheLastAtBeforeAHost(QStringView url, Authority at)
{
    UrlUserPart part;
    const qsizetype start = passwordStart(url, at);
    if (start < 0)
        return part;
    const qsizetype last = url.lastIndexOf(u'@');
    for (qsizetype candidate = last; candidate >= start; candidate = url.lastIndexOf(u'@', candidate - 1)) {
        if (const qsizetype hostEnd = hostAfter(url, candidate); hostEnd >= 0) {
            part.reading = UrlUserPart::Reading::UserPart;
            part.user = at.user;
            part.colon = start - 1;
            part.at = candidate;
            part.host = candidate + 1;
            part.hostEnd = hostEnd;
            return part;
        }
    }
    if (last >= start)
        part.reading = UrlUserPart::Reading::Unreadable;
    return part;
}

} // namespace

UrlUserPart urlUserPart(QStringView url)
{
    const Authority at = authorityOf(url);
    if (at.user < 0)
        return {};
    // "name:" cut short by a "/", "?" or "#" with an "@" after it is no host with an empty port
    // to the tool: it is a password that starts with one of them.
    const QStringView authority = url.sliced(at.user, at.end - at.user);
    const bool cutAfterColon
        = !authority.contains(u'@') && authority.endsWith(u':') && url.indexOf(u'@', at.end) >= 0;
    if (const UrlUserPart standard = asUrlsAreRead(url, at); standard.hasHost() && !cutAfterColon)
        return standard;
    return toTheLastAtBeforeAHost(url, at);
}

UrlUserPart standardUrlUserPart(QStringView url)
{
    const Authority at = authorityOf(url);
    return at.user < 0 ? UrlUserPart() : asUrlsAreRead(url, at);
}

UrlUserPart userPartBeforeAnyHost(QStringView url)
{
    UrlUserPart part;
    const Authority at = authorityOf(url);
    if (at.user < 0 || url.indexOf(u'@', at.end) >= 0)
        return part;
    const qsizetype lastAt = url.sliced(at.user, at.end - at.user).lastIndexOf(u'@');
    if (lastAt < 0)
        return part;
    part.reading = UrlUserPart::Reading::UserPart;
    part.user = at.user;
    part.at = at.user + lastAt;
    const qsizetype colon = url.sliced(at.user, lastAt).indexOf(u':');
    part.colon = colon < 0 ? -1 : at.user + colon;
    return part;
}

bool readsOneWay(QStringView url)
{
    const Authority at = authorityOf(url);
    if (at.user < 0)
        return true;
    // Without a ":" before the user part's end only the reading as URLs are read is made.
    const qsizetype start = passwordStart(url, at);
    if (start < 0)
        return true;

    struct Reading {
        QStringView host;
        QStringView password;
        bool hasPassword;
        bool operator==(const Reading&) const = default;
    };
    std::optional<Reading> first;
    const auto agrees = [&first](const Reading& reading) {
        if (!first)
            first = reading;
        return reading == *first;
    };
    if (const UrlUserPart standard = asUrlsAreRead(url, at); standard.hasHost())
        (void)agrees({ standard.hostAndPort(url), standard.password(url), standard.hasPassword() });
    // The password may end at any "@" after the ":" that a host follows, the last one included.
    for (qsizetype candidate = url.indexOf(u'@', start); candidate >= 0;
         candidate = url.indexOf(u'@', candidate + 1)) {
        const qsizetype hostEnd = hostAfter(url, candidate);
        if (hostEnd >= 0
            && !agrees({ url.sliced(candidate + 1, hostEnd - candidate - 1),
                url.sliced(start, candidate - start), true }))
            return false;
    }
    return true;
}
