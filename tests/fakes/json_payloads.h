#pragma once

#include <QByteArray>

#include <algorithm>

namespace json_payloads {

// A JSON array of `element` (itself JSON) repeated to about `bytes`: a large payload of a shape
// the caller picks, as a device's dump of its samples or its log lines would be.
inline QByteArray arrayOf(const QByteArray& element, qsizetype bytes)
{
    const QByteArray item = element + ',';
    QByteArray out = QByteArrayLiteral("[") + item.repeated(int(std::max<qsizetype>(1, bytes / item.size())));
    out.back() = ']';
    return out;
}

// The JSON object `record` with a member "note" added that brings its text to exactly `bytes`:
// `unit` over and over, then 'x's; a reply as long as a test needs, whose record reads as before.
inline QByteArray padded(const QByteArray& record, qsizetype bytes, const QByteArray& unit = "x")
{
    const QByteArray head = record.chopped(1) + R"(,"note":")";
    const qsizetype room = bytes - head.size() - 2;
    QByteArray note = unit.repeated(int(room / unit.size()));
    note.append(QByteArray(room - note.size(), 'x'));
    return head + note + "\"}";
}

} // namespace json_payloads
