#pragma once

#include <QStringView>

#include <functional>

// Whether `found` holds for a text of a stored JSON text, looked at without decoding it: in a JSON
// text without a backslash each text stands between two quotes as it reads, so the look is sound
// there; a JSON text with a backslash or an unclosed quote is taken to hold one (its decode
// tells). `found` gets each text in order, and whether it names a member (a ":" follows it).
bool anyPlainJsonText(QStringView json, const std::function<bool(QStringView text, bool name)>& found);
