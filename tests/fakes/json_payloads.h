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

} // namespace json_payloads
