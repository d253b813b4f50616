/*
 * Builds IoT commands as plain values; nothing is sent here. Both test shows fill a Media record
 * and pass it to one helper, which puts the encoded bulletin inside a ShowInfo and wraps the JSON
 * in brackets, while the streamback and bulletin commands build their payloads on their own. The
 * test shows take the time as a clock reading, so the command's time and the bulletin inside it
 * rest on the same instant.
 */
#include "bloc/iot/iot_shows.h"

#include "bloc/bulletin/bulletin_payload.h"
#include "entity/v3/show_info.h"
#include "platform/log_mask.h"
#include "utils/util.h"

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
    // The bulletin gets the same id and title as the ShowInfo around it.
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
    // FM has no file behind it, so the clock's now serves as the id, and the same value becomes
    // the command's time below.
    file.id = clock.now;
    file.index = 0;
    file.type = 2; // FM
    file.size = 0;
    file.cs = 0;
    file.duration = test_show::kFmDuration;
    // The url field carries the frequency as decimal text: 99.5 MHz becomes 99500.
    file.url = QString::number(util::fmKilohertz(show.frequencyMHz));
    const QString payload
        = showPayload(test_show::kFmShowId, file, test_show::kFmDuration, show.action, show.version, clock);
    return { show.deviceId, IotCode::Show, clock.now, payload };
}

IotCommand streambackCommand(const V3FamilyStrategy::Streamback& streamback)
{
    // Called once for the text to send and once for the text to log, so the two differ only in
    // stream_url.
    const auto payload = [&streamback](const QString& url) {
        OrderedJson json = OrderedJson::object();
        json["stream_url"] = url;
        json["cmd"] = streamback.cmd;
        json["timeout"] = streamback.seconds;
        return jsonText(json);
    };
    // The source URL carries the Icecast password.
    return { streamback.deviceId, IotCode::Streamback, 0, payload(streamback.url),
        payload(log_mask::maskedUrl(streamback.url, false)) };
}

V3FamilyStrategy::Streamback streambackStop(const QString& deviceId)
{
    return { deviceId, QString(), kStopTimeout, 2 };
}

IotCommand recordCommand(const RecordCreate& record, const QString& deviceId)
{
    // The time comes from the record, not from a clock, so building the command again for the same
    // record gives the same time.
    return { deviceId, IotCode::Show, record.created.secondsSinceEpoch(), bulletin::payload(record) };
}

} // namespace iot
