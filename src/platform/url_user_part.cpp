#include "platform/url_user_part.h"

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Letters, digits and the unreserved marks, with "%" for an escaped name.
bool isHostChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'-' || c == u'.'
        || c == u'_' || c == u'~' || c == u'%';
}

bool endsAuthority(QChar c)
{
    return c == u'/' || c == u'?' || c == u'#';
}

// A host (a name, or an IP literal in brackets) with an optional ":port", and nothing else.
bool isHostAndPort(QStringView text)
{
    qsizetype i = 0;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 2)
            return false;
        for (const QChar c : text.sliced(1, close - 1))
            if (!isHostChar(c) && c != u':')
                return false;
        i = close + 1;
    } else {
        while (i < text.size() && isHostChar(text[i]))
            ++i;
        if (i == 0)
            return false;
    }
    if (i == text.size())
        return true;
    if (text[i] != u':' || i + 1 == text.size())
        return false;
    for (const QChar c : text.sliced(i + 1))
        if (!isDigit(c))
            return false;
    return true;
}

// Whether the "@" at `at` is followed by a host and port up to the end of the authority.
bool startsHost(QStringView url, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < url.size() && !endsAuthority(url[end]))
        ++end;
    return isHostAndPort(url.sliced(at + 1, end - at - 1));
}

} // namespace

std::optional<UrlUserPart> urlUserPart(QStringView url)
{
    // The scheme itself is not checked: for the log, reading too much as a password is the safe
    // side (a URL configured with a blank before it is still masked).
    const qsizetype scheme = url.indexOf(QStringView(u"://"));
    if (scheme < 0)
        return std::nullopt;
    const qsizetype user = scheme + 3;
    qsizetype end = user;
    while (end < url.size() && !endsAuthority(url[end]) && url[end] != u':' && url[end] != u'@')
        ++end;
    if (end == url.size())
        return std::nullopt;
    if (url[end] == u'@')
        return UrlUserPart { user, -1, end };
    if (url[end] != u':')
        return std::nullopt;
    // The last "@" before a host: a password's own "@" is followed by more password, not a host.
    for (qsizetype at = url.lastIndexOf(u'@'); at > end; at = url.lastIndexOf(u'@', at - 1))
        if (startsHost(url, at))
            return UrlUserPart { user, end, at };
    return std::nullopt;
}
