#include "bloc/iot/iot_shows.h"

#include "bloc/bulletin/bulletin_payload.h"
#include "entity/v3/show_info.h"
#include "utils/util.h"

#include <QUrl>

namespace iot {

namespace {

constexpr qint64 kStopTimeout = 600;

// The test show bulletin around one file, wrapped in its ShowInfo between "[" and "]".
QString showPayload(
    qint64 showId, const Media& file, qint64 duration, int action, int version, const ClockReading& clock)
{
    ShowInfo show;
    show.show_id = showId;
    show.action = action;
    show.description = QStringLiteral("ShowTest");
    show.version = version;
    show.show_info = ShowInfo::encodeBulletin(
        test_show::bulletin(showId, QStringLiteral("ShowTest"), file, duration, clock));
    return QLatin1Char('[') + jsonText(show.toJson()) + QLatin1Char(']');
}

} // namespace

IotCommand audioShowCommand(const V3FamilyStrategy::AudioShow& show, const ClockReading& clock)
{
    Media file;
    file.id = test_show::kTestFileId;
    file.index = 0;
    file.type = 1; // a file
    file.size = show.size;
    file.cs = show.crc;
    file.duration = show.duration;
    file.url = show.url;
    const QString payload
        = showPayload(test_show::kAudioShowId, file, show.duration, show.action, show.version, clock);
    return { show.deviceId, IotCode::Show, clock.now, payload };
}

IotCommand fmShowCommand(const V3FamilyStrategy::FmShow& show, const ClockReading& clock)
{
    Media file;
    file.id = clock.now;
    file.index = 0;
    file.type = 2; // FM
    file.size = 0;
    file.cs = 0;
    file.duration = test_show::kFmDuration;
    file.url = QString::number(util::fmKilohertz(show.frequencyMHz));
    const QString payload
        = showPayload(test_show::kFmShowId, file, test_show::kFmDuration, show.action, show.version, clock);
    return { show.deviceId, IotCode::Show, clock.now, payload };
}

IotCommand streambackCommand(const V3FamilyStrategy::Streamback& streamback)
{
    OrderedJson payload = OrderedJson::object();
    payload["stream_url"] = streamback.url;
    payload["cmd"] = streamback.cmd;
    payload["timeout"] = streamback.seconds;
    return { streamback.deviceId, IotCode::Streamback, 0, jsonText(payload) };
}

V3FamilyStrategy::Streamback streambackStop(const QString& deviceId)
{
    return { deviceId, QString(), kStopTimeout, 2 };
}

IotCommand recordCommand(const RecordCreate& record, const QString& deviceId)
{
    return { deviceId, IotCode::Show, record.created.secondsSinceEpoch(), bulletin::payload(record) };
}

QStringList urlSecrets(const QString& url, bool withQuery)
{
    const QUrl parsed(url);
    QStringList secrets;
    if (!parsed.isValid())
        return secrets;
    // As the URL text holds them (percent-encoded) and as they read decoded.
    for (const QString& secret :
        { parsed.password(QUrl::FullyEncoded), parsed.password(QUrl::FullyDecoded) }) {
        if (!secret.isEmpty() && !secrets.contains(secret))
            secrets.append(secret);
    }
    if (withQuery && parsed.hasQuery() && !parsed.query(QUrl::FullyEncoded).isEmpty())
        secrets.append(parsed.query(QUrl::FullyEncoded));
    return secrets;
}

} // namespace iot
