/*
 * Quotes a text for a POSIX shell only when isPlain() rejects one of its characters.
 */
#include "platform/shell_quote.h"

#include <algorithm>

namespace {

bool isPlain(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('_')
        || c == QLatin1Char('-');
}

} // namespace

QString shellQuote(const QString& text)
{
    if (std::all_of(text.cbegin(), text.cend(), isPlain))
        return text;
    QString quoted = text;
    // A backslash is literal inside single quotes, so the quotes are closed, an escaped one added
    // and reopened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
