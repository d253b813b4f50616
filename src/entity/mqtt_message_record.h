#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// One received MQTT message as the text "hive-subscription" keeps for it, written by the MQTT
// bloc and read by the message list: {"topic": ..., "msg": ..., "time": ...} on one line, "msg"
// the payload itself when it is JSON, else the payload as a JSON string, "time" the arrival in
// milliseconds since the epoch. The text is stored and shown as written, never re-encoded.
namespace mqtt_message_record {

// The payload as text: UTF-8 when the bytes are valid UTF-8, else one character per byte.
QString payloadText(const QByteArray& payload);

// Whether the bytes, all of them, are one JSON value with blanks around it, by the grammar of
// nlohmann's accept() (what decided the records written before; a number too large for a double
// is refused) but with no NUL or byte order mark outside a string, so the record stays JSON to
// any strict reader. Found at a fraction of accept()'s cost: simdjson checks the UTF-8, one pass
// the grammar, with no memory taken but a bit per open array or object.
bool isJsonUtf8(QByteArrayView utf8);
// isJsonUtf8() of the text's UTF-8.
bool isJson(const QString& payloadText);

QString write(const QString& topic, const QString& payloadText, qint64 time);
// write() of the payload's text, checked for JSON on the payload's own bytes where they are that
// text's UTF-8, so a large payload is not encoded again for the check.
QString fromPayload(const QString& topic, const QByteArray& payload, qint64 time);

// The record's "time" member; none when the text does not end with one.
std::optional<qint64> arrivalTime(const QString& record);

} // namespace mqtt_message_record
