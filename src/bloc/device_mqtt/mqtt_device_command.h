#pragma once

#include "entity/json/date_time.h"

#include <QByteArray>
#include <QString>

// One command to one device over MQTT: the JSON text {"id", "opcode", "data"} published at QoS 1,
// not retained, on "h2/d/" + the device id. The id goes into the text unquoted, so only an id of
// ASCII digits is sent (it reads as a JSON number there); texts such as URLs are JSON strings
// with their quotes and backslashes escaped.
namespace mqtt_device_command {

// One or more ASCII digits.
bool isDeviceId(const QString& deviceId);
QString topic(const QString& deviceId);

// Opcode 28, delete all shows: the one text with a blank after each comma.
QByteArray deleteAll(const QString& deviceId);
// Opcode 29, streamback: cmd 0 starts, 2 stops; `timeout` in seconds.
QByteArray streamBack(const QString& deviceId, const QString& url, int cmd, qint64 timeout);
// Opcode 67, the emergency test show of one audio file, at Unix time `now`.
QByteArray playShowEmergency(
    const QString& deviceId, const QString& url, qint64 checksum, qint64 size, qint64 now);
// Opcode 74, the FM test show, at Unix time `now`.
QByteArray playShowFM(const QString& deviceId, qint64 duration, double frequencyMHz, qint64 now);

// What an opcode-70 show list asks of the device, with the description it travels with.
enum class ShowAction {
    CreateAndApprove = 1, // "create new and approve"
    Delete = 4, // "delete"
};
// The show of a v4 test: its 13 members without blanks, "files" the media list text inserted
// as given, its times from the whole seconds of `now`.
QByteArray showText(const QString& files, const DateTime& now);
// Opcode 70, a show list of one show-info record carrying showText() in padded Base64 and
// "created_at" = `now` in UTC (three fraction digits, six when the microseconds are not 0).
QByteArray showList(const QString& deviceId, const QString& files, ShowAction action, const DateTime& now);

} // namespace mqtt_device_command
