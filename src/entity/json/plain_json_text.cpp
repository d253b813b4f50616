/*
 * Walks a JSON text from quote to quote and hands `found` a view of what lies between each pair,
 * stopping at the first true; nothing is copied or decoded.
 */
#include "entity/json/plain_json_text.h"

bool anyPlainJsonText(QStringView json, const std::function<bool(QStringView text, bool name)>& found)
{
    if (json.contains(u'\\'))
        return true;
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    for (qsizetype open = json.indexOf(u'"'); open >= 0; open = json.indexOf(u'"', open + 1)) {
        const qsizetype close = json.indexOf(u'"', open + 1);
        if (close < 0)
            return true;
        qsizetype next = close + 1;
        while (next < json.size() && isBlank(json.at(next)))
            ++next;
        if (found(json.sliced(open + 1, close - open - 1), next < json.size() && json.at(next) == u':'))
            return true;
        // Go on behind the closing quote, else it would open the next pair: {"a":"b"} would yield
        // ":" as a text.
        open = close;
    }
    return false;
}
