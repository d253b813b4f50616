/*
 * Sends forms and test shows to a v3 gateway over HTTP. BlocTarnV3 writes the connection settings
 * and deletes shows, while TarnV3Strategy supplies the steps in which this gateway differs from
 * others of its family. A test show takes one path: the sender reads the clock, a static builder
 * fills the media entry, showBody() wraps it into JSON and postShow() delivers it. Form writes go
 * through V3DeviceClient::writeForm(), but shows are posted directly because they need their own
 * exact headers.
 */
#include "bloc/bloc_tarn_v3.h"

#include "bloc/v3_family/test_show.h"
#include "platform/debug_log.h"
#include "platform/deployment_config.h"
#include "utils/setting_record.h"
#include "utils/util.h"

#include <QUrl>

namespace {

// FM and audio shows both carry the name "TestAudio"; the show id and the type of the file tell
// them apart. The duration appears in the file and again for the show, and both builders pass the
// same value.
QByteArray showBody(qint64 mid, const Media& file, qint64 duration, qint64 now, qint64 secondOfDay)
{
    return encodeJson(
        test_show::bulletin(mid, QStringLiteral("TestAudio"), file, duration, { now, secondOfDay }).toJson());
}

// Posts a test show with exactly the device credential and the bare JSON content type.
QCoro::Task<> postShow(V3DeviceClient& client, QByteArray body)
{
    const http::HttpClient http = client.links().httpClient();
    const QString url = client.deviceUrl(QStringLiteral("/api/bullentin"));
    // Picks the one Authorization value out of the client's read headers, so that nothing else
    // from that set goes along with the show.
    const http::Headers headers {
        { QStringLiteral("Authorization"),
            http::headerValue(client.links().deviceReadHeaders(), QStringLiteral("Authorization")) },
        { QStringLiteral("Content-Type"), QStringLiteral("application/json") },
    };
    debugLog(QString::fromUtf8(body));
    // Taken before the request starts, to learn afterwards whether the client's owner still
    // exists. After the await the code uses neither client nor owner, only the reply and the log.
    const OwnerGuard<QObject> owner = client.owner();
    try {
        auto request = http.post(url, headers, body, http::ContentType::Exact);
        const http::Response reply = co_await request;
        if (!owner)
            co_return;
        // A reply of 200 is logged with its body, others just with their reason phrase. The prefix
        // "sendShowAudio: " also appears for FM shows, as both senders end up here.
        if (reply.statusCode == 200)
            debugLogBody(QString(), reply.body);
        else
            debugLog(QStringLiteral("sendShowAudio: ") + reply.reasonPhrase);
    } catch (const std::exception& e) {
        // An exception from the post stops here, so the sender's await ends normally whether or
        // not the device took the show. The log is the one place where the outcome can be seen.
        if (owner)
            debugLog(QStringLiteral("sendShowAudio: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

BlocTarnV3::BlocTarnV3(V3Links links)
    : V3FamilyBloc(std::make_unique<TarnV3Strategy>(), std::move(links), label_print::LabelFamily::TarnV3)
{
    // A null pointer means the record was unreadable, and m_setting then stays empty. A copy is
    // kept, so setting() goes on showing the record as it was at construction.
    if (const AppSetting* stored = SettingRecord::instance().readable())
        m_setting = *stored;
    debugLog(QStringLiteral("Run BlocTarnV3 ") + (m_setting ? settingLogText(*m_setting) : QString()));
    startLoginVirelAdmin();
}

void BlocTarnV3::changeConnectInfo(const QString& bootstrapServer, const QString& mqttServer, int mqttPort,
    int mqttSecurity, const QString& lanIp, const QString& lanGateway)
{
    V3DeviceClient::FormWrite write;
    write.path = QStringLiteral("/index.htm");
    write.fields = {
        { QStringLiteral("txtLanIp"), lanIp },
        { QStringLiteral("txtLanSubnet"), QStringLiteral("255.255.255.0") },
        { QStringLiteral("txtLanGateway"), lanGateway },
        { QStringLiteral("txtBootstrapServer"), bootstrapServer },
        { QStringLiteral("slMqttSecurity"), QString::number(mqttSecurity) },
        { QStringLiteral("txtMqttServer"), mqttServer },
        { QStringLiteral("txtMqttPort"), QString::number(mqttPort) },
        { QStringLiteral("txtThingId"), QString() },
        { QStringLiteral("txtThingKey"), QString() },
        { QStringLiteral("txtChannels"), QString() },
    };
    write.logBefore = QStringLiteral("changeConnectInfo");
    write.logReply = QStringLiteral("changeConnectInfo");
    write.successText = QStringLiteral("change connect info success, waiting device reboot");
    write.reportStatus = true;
    write.onFailure = V3DeviceClient::FormWrite::OnFailure::Message;
    (void)client().writeForm(std::move(write));
}

// host() drops scheme, port and path. A platform address with host "iot", port 8443 and some path
// gives "iot" as the MQTT server, and the same name behind the https scheme as the bootstrap
// server.
void BlocTarnV3::changeConnectInfoQlf(const QString& lanIp, const QString& lanGateway)
{
    const QString iotHost = QUrl(deployment::iotPlatformBaseUrl()).host();
    // Checked before the form is built, since the device would otherwise receive the placeholder
    // as its server name.
    if (!deployment::isConfigured(iotHost)) {
        client().refuseUnconfiguredPreset(QStringLiteral("changeConnectInfo"), QStringLiteral("QLF"));
        return;
    }
    changeConnectInfo(QStringLiteral("https://") + iotHost, iotHost, 6668, 1, lanIp, lanGateway);
}

// Each call names one show in slMid, so removing both the audio and the FM test takes two calls.
void BlocTarnV3::deleteAllMedia(int mid)
{
    V3DeviceClient::FormWrite write;
    write.path = QStringLiteral("/media.htm");
    write.fields = { { QStringLiteral("slMid"), QString::number(mid) },
        { QStringLiteral("txtMdCmd"), QStringLiteral("2") } };
    write.logReply = QStringLiteral("deleteAllMedia");
    write.onFailure = V3DeviceClient::FormWrite::OnFailure::LogFail;
    (void)client().writeForm(std::move(write));
}

// Only builds the form; sending it is up to the caller. streamBack() posts to the same page, but
// txtSetCmd is always 3 here and comes from the caller there.
V3DeviceClient::FormWrite TarnV3Strategy::settingsForm(int txType, int sim) const
{
    V3DeviceClient::FormWrite write;
    write.path = QStringLiteral("/settings.htm");
    write.fields = {
        { QStringLiteral("slTxType"), QString::number(txType) },
        { QStringLiteral("slSim"), QString::number(sim) },
        // The device's firmware wants two double quotes here, not an empty value.
        { QStringLiteral("txtVolumeDynamic"), QStringLiteral("\"\"") },
        { QStringLiteral("txtSetCmd"), QStringLiteral("3") },
    };
    write.logBefore = QStringLiteral("changeDeviceInfo");
    write.logReply = QStringLiteral("changeSettings");
    write.successText = QStringLiteral("change ethernet/esim success, waiting device reboot");
    write.reportStatus = true;
    write.onFailure = V3DeviceClient::FormWrite::OnFailure::Message;
    return write;
}

// Reads no clock itself: the sender passes both time values in.
QByteArray TarnV3Strategy::fmShowBody(double frequencyMHz, qint64 now, qint64 secondOfDay)
{
    Media file;
    file.id = test_show::kTestFileId;
    file.index = 0;
    file.type = 2; // FM
    // An FM show has no file behind it, so size and checksum are 0.
    file.size = 0;
    file.cs = 0;
    file.duration = test_show::kFmDuration;
    // The url field carries the frequency in kilohertz as text instead of an address: 99.5 MHz
    // becomes "99500".
    file.url = QString::number(util::fmKilohertz(frequencyMHz));
    return showBody(test_show::kFmShowId, file, test_show::kFmDuration, now, secondOfDay);
}

// Size and checksum are passed on as given, and nothing here compares them with the file at the
// URL. The caller must take them from that very file.
QByteArray TarnV3Strategy::audioShowBody(
    const QString& url, qint64 crc, qint64 size, qint64 duration, qint64 now, qint64 secondOfDay)
{
    Media file;
    file.id = test_show::kTestFileId;
    file.index = 0;
    file.type = 3; // link
    file.size = size;
    file.cs = crc;
    file.duration = duration;
    file.url = url;
    return showBody(test_show::kAudioShowId, file, duration, now, secondOfDay);
}

QCoro::Task<> TarnV3Strategy::sendShowAudio(V3DeviceClient& client, AudioShow show)
{
    // One reading supplies both values, so they describe the same moment. Two separate readings
    // around midnight could pair second 86399 of the old day with a Unix time of the new one.
    const test_show::ClockReading clock = test_show::readClock();
    // postShow() takes the body by value, so its coroutine owns the text while the request is
    // under way.
    auto request = postShow(
        client, audioShowBody(show.url, show.crc, show.size, show.duration, clock.now, clock.secondOfDay));
    co_await request;
}

// Only the frequency is taken from the show; id and duration are the constants of test_show.
QCoro::Task<> TarnV3Strategy::sendShowFM(V3DeviceClient& client, FmShow show)
{
    const test_show::ClockReading clock = test_show::readClock();
    auto request = postShow(client, fmShowBody(show.frequencyMHz, clock.now, clock.secondOfDay));
    co_await request;
}

QCoro::Task<> TarnV3Strategy::streamBack(V3DeviceClient& client, Streamback streamback)
{
    V3DeviceClient::FormWrite write;
    write.path = QStringLiteral("/settings.htm");
    write.fields = {
        { QStringLiteral("txtSbUrl"), streamback.url },
        { QStringLiteral("txtSbTime"), QString::number(streamback.seconds) },
        { QStringLiteral("txtSetCmd"), QString::number(streamback.cmd) },
    };
    // The same log label as in settingsForm(), so the replies to both forms appear under one name
    // in the log.
    write.logReply = QStringLiteral("changeSettings");
    write.onFailure = V3DeviceClient::FormWrite::OnFailure::Message;
    // Awaited here, unlike the form writes of the bloc, so this task ends only after the write has
    // ended.
    auto request = client.writeForm(std::move(write));
    co_await request;
}
