/*
 * Builds the exact bytes of each command by joining text instead of filling a JSON object, so
 * member order and blanks are fixed by the literals here. Most builders write only their data part
 * and hand it to command(), which adds the id and opcode; deleteAll() writes its whole text
 * itself. showList() goes one level deeper and carries the text of showText() inside its record.
 * Nothing is kept between calls and the clock is not read: times come in as arguments.
 */
#include "bloc/device_mqtt/mqtt_device_command.h"

#include "entity/json/json_model.h"
#include "utils/util.h"

namespace mqtt_device_command {

namespace {

constexpr qint64 kEmergencyShowId = 22222;
constexpr qint64 kFmShowId = 11111;
constexpr qint64 kCloudShowId = 11111; // the v4 test show, as mid and as show_id
constexpr qint64 kCloudShowVersion = 1111111111;
constexpr qint64 kStartBefore = 32000;
constexpr qint64 kExpireAfter = 54000;

// Dumping a JSON string yields the surrounding quotes as well as the escapes, so callers add none
// of their own.
QByteArray quoted(const QString& text)
{
    return QByteArray::fromStdString(OrderedJson(text.toStdString()).dump());
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// `data` goes in as it stands and must already be a complete JSON value: command("12", 29, "{}")
// gives {"id":12,"opcode":29,"data":{}}.
QByteArray command(const QString& deviceId, int opcode, const QByteArray& data)
{
    return "{\"id\":" + deviceId.toUtf8() + ",\"opcode\":" + number(opcode) + ",\"data\":" + data + '}';
}

} // namespace

bool isDeviceId(const QString& deviceId)
{
    // The loop below would accept an empty id, which would leave the "id" member without a value.
    if (deviceId.isEmpty())
        return false;
    // Compared with '0' and '9' directly, because QChar::isDigit() also accepts the digits of
    // other scripts.
    for (const QChar c : deviceId)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString topic(const QString& deviceId)
{
    return QStringLiteral("h2/d/") + deviceId;
}

QByteArray deleteAll(const QString& deviceId)
{
    return "{\"id\":" + deviceId.toUtf8() + ", \"opcode\":28, \"data\":0}";
}

QByteArray streamBack(const QString& deviceId, const QString& url, int cmd, qint64 timeout)
{
    return command(deviceId, 29,
        "{\"stream_url\":" + quoted(url) + ",\"cmd\":" + number(cmd) + ",\"timeout\":" + number(timeout)
            + '}');
}

QByteArray playShowEmergency(
    const QString& deviceId, const QString& url, qint64 checksum, qint64 size, qint64 now)
{
    // The send time lies inside the show's window: now = 100000 gives start 68000 and expired
    // 154000.
    return command(deviceId, 67,
        "{\"mid\":" + number(kEmergencyShowId) + ",\"prio\":1,\"summary\":\"Test\",\"created\":" + number(now)
            + ",\"expired\":" + number(now + kExpireAfter) + ",\"start\":" + number(now - kStartBefore)
            + ",\"mode\":2,\"ts\":[28800,32480,37550],\"repeat\":0,\"days\":127,\"size\":" + number(size)
            + ",\"codec\":1,\"format\":1,\"cs\":" + number(checksum) + ",\"url\":" + quoted(url)
            + ",\"auth\":\"\",\"header\":0,\"loop\":0,\"duration\":0,\"ds\":[60,80]}");
}

QByteArray playShowFM(const QString& deviceId, qint64 duration, double frequencyMHz, qint64 now)
{
    // number() takes whole numbers, so a frequency in MHz passed to it directly would lose its
    // fraction.
    return command(deviceId, 74,
        "{\"mid\":" + number(kFmShowId) + ",\"prio\":1,\"header\":0,\"start\":" + number(now - kStartBefore)
            + ",\"expired\":" + number(now + kExpireAfter)
            + ",\"mode\":2,\"repeat\":0,\"days\":127,\"ts\":[],\"duration\":" + number(duration)
            + ",\"frequency\":" + number(util::fmKilohertz(frequencyMHz)) + ",\"swtime\":300}");
}

QByteArray showText(const QString& files, const DateTime& now)
{
    // One reading serves all three times, which keeps start and expired at fixed distances from
    // created.
    const qint64 s = now.secondsSinceEpoch();
    return "{\"mid\":" + number(kCloudShowId) + ",\"version\":" + number(kCloudShowVersion)
        + ",\"prio\":3,\"summary\":\"testbantin\",\"mode\":2,\"repeat\":0,"
          "\"days\":127,\"ts\":[57358],\"ds\":[292],\"created\":"
        + number(s) + ",\"start\":" + number(s - kStartBefore) + ",\"expired\":" + number(s + kExpireAfter)
        + ",\"files\":" + files.toUtf8() + '}';
}

QByteArray showList(const QString& deviceId, const QString& files, ShowAction action, const DateTime& now)
{
    // Any action but CreateAndApprove is described as "delete", so a new enumerator needs its own
    // case here.
    const QString description = action == ShowAction::CreateAndApprove
        ? QStringLiteral("create new and approve")
        : QStringLiteral("delete");
    // Base64 has no quotes or backslashes, so it can stand between literal quotes without
    // quoted(). The record repeats the show id and version that showText() writes inside.
    return command(deviceId, 70,
        "[{\"id\":0,\"show_id\":" + number(kCloudShowId) + ",\"show_info\":\""
            + showText(files, now).toBase64() + "\",\"action\":" + number(int(action))
            + ",\"description\":" + quoted(description) + ",\"version\":" + number(kCloudShowVersion)
            + ",\"created_at\":" + quoted(now.toUtc().toIso8601String()) + "}]");
}

} // namespace mqtt_device_command
