/*
 * Drives a v2 gateway over two links: its web interface through m_client and the MQTT broker
 * through m_mqtt. A plain read starts a request and hands the decoded record to a sink callback,
 * so callers listen to the streams instead of waiting for a return value. The player read has a
 * coroutine of its own, because it must report a value even when the read fails. The port methods
 * share m_ports, and the MQTT commands go through publish(), which needs connectMqtt() to have
 * been called before. Form writes differ mainly in the texts they log and report.
 */
#include "bloc/bloc_tarn_v2.h"

#include "bloc/device_mqtt/mqtt_device_command.h"
#include "bloc/older_line_reads.h"
#include "bloc/print/label_printer.h"
#include "platform/debug_log.h"
#include "platform/process_runner.h"
#include "utils/global_variable.h"

#include <QDateTime>

namespace {

using Read = V3DeviceClient::Read;

// The v2 gateway's failure texts: the prefix + the status of another reply or + the reason.
V3DeviceClient::FormWrite formWrite(const char* path, http::Fields fields, const char* failurePrefix)
{
    V3DeviceClient::FormWrite write;
    write.path = QString::fromLatin1(path);
    write.fields = std::move(fields);
    write.reportWith(QString::fromUtf8(failurePrefix));
    return write;
}

} // namespace

// Connection states arrive as plain numbers and go unchanged into the MQTT status stream. The
// callback captures this, so it relies on m_mqtt being a member that does not outlive the bloc.
BlocTarnV2::BlocTarnV2(V3Links links)
    : m_client(this, streamMessage(), std::move(links))
    , m_mqtt(DeviceMqttCallbacks::states([this](int state) { sinkMqttStatus(state); }), this)
{
    debugLog(QStringLiteral("Run BlocTarnV2"));
}

void BlocTarnV2::dispose()
{
    streamMessage().close();
    streamMqttStatus().close();
}

// The returned value is dropped on purpose: the record comes through the callback, and a caller
// that needs it listens to the stream.
void BlocTarnV2::getDeviceInfo()
{
    (void)m_client.readInto<DeviceInfo>(
        older_line_reads::deviceInfo(), [this](const DeviceInfo& record) { sinkDeviceInfo(record); });
}

void BlocTarnV2::getDeviceStatus()
{
    (void)m_client.readInto<DeviceStatus>(
        older_line_reads::deviceStatus(), [this](const DeviceStatus& record) { sinkDeviceStatus(record); });
}

void BlocTarnV2::getDeviceAbout()
{
    (void)m_client.readInto<DeviceAbout>(older_line_reads::deviceAbout(Read::LogForm::Body),
        [this](const DeviceAbout& record) { sinkDeviceAbout(record); });
}

void BlocTarnV2::getGsm()
{
    (void)m_client.readInto<DeviceGsm>(
        older_line_reads::gsm(), [this](const DeviceGsm& record) { sinkDeviceGsm(record); });
}

void BlocTarnV2::getDeviceClassD()
{
    (void)m_client.readInto<DeviceClassD>(
        Read::of("/classd.json", "getDeviceClassD", QStringLiteral("get classD error"),
            Read::OtherStatus::TextBody),
        [this](const DeviceClassD& record) { sinkDeviceClassD(record); });
}

void BlocTarnV2::getPlayer()
{
    (void)runGetPlayer();
}

// Does not use readInto(), whose callback takes a record: here a failed read has to show too, as
// media id 0.
QCoro::Task<> BlocTarnV2::runGetPlayer()
{
    OwnerGuard<BlocTarnV2> self(this);
    auto request = m_client.read<DevicePlayer>(Read::of("/player.json?mid=1&chunk=1&ts=1", "getPlayer",
        QStringLiteral("get player error"), Read::OtherStatus::TextBody, Read::LogForm::StatusAndBody));
    const std::optional<DevicePlayer> player = co_await request;
    // The bloc may have been destroyed while the request was under way, so the guard is asked
    // before the stream is touched. An empty optional means there is no record, and 0 replaces the
    // id shown before.
    if (self)
        sinkMidPlaying(player ? mediaId(*player) : 0);
}

// For example "ID=(4711,2)" is cut at the comma to "ID=(4711", loses its prefix and gives 4711.
// Without a comma the whole text stays, so "ID=(4711)" becomes "4711)", which does not parse and
// gives 0.
qint64 BlocTarnV2::mediaId(const DevicePlayer& player)
{
    // Nothing playing is an ordinary state, so it gives 0 without the log line that an unreadable
    // id gets.
    if (!player.playing || player.playing->isEmpty())
        return 0;
    QString first = player.playing->section(QLatin1Char(','), 0, 0);
    first.remove(QStringLiteral("ID=("));
    bool ok = false;
    // ok also turns false for a number too large for qint64, so an overflow ends as 0 and not as a
    // wrong id.
    const qint64 id = first.toLongLong(&ok);
    if (!ok) {
        debugLog(QStringLiteral("media id is not a number: ") + first);
        return 0;
    }
    return id;
}

// getIoct() and ioctControl() hand the client the same m_ports list that ports() exposes, and both
// publish the ports their callback receives.
void BlocTarnV2::getIoct()
{
    (void)m_client.refreshPorts(m_ports, [this](const QList<Port>& ports) { sinkIoct(ports); });
}

void BlocTarnV2::ioctControl(int address, int command)
{
    (void)m_client.switchPort(
        m_ports, address, command, [this](const QList<Port>& ports) { sinkIoct(ports); });
}

// Each field is filled from the record, including those the user did not touch. A caller should
// therefore start from the record last read from the device, or the form overwrites settings with
// defaults.
http::Fields BlocTarnV2::settingsForm(const DeviceInfo& info)
{
    // QString::number ignores the locale, so port 1883 is sent as "1883" without a group
    // separator.
    const auto n = [](qint64 value) { return QString::number(value); };
    return {
        { QStringLiteral("txtLanIp"), info.lanIp },
        { QStringLiteral("txtLanSubnet"), info.lanSubnet },
        { QStringLiteral("txtLanGateway"), info.lanGateway },
        { QStringLiteral("slMqttSecurity"), n(info.mqttSecurity) },
        { QStringLiteral("txtMqttServer"), info.mqttServer },
        { QStringLiteral("txtMqttPort"), n(info.mqttPort) },
        { QStringLiteral("slTxType"), n(info.txtype) },
        { QStringLiteral("slSim"), n(info.sim) },
        { QStringLiteral("slMobileMode"), n(info.mobileMode) },
        { QStringLiteral("slIot"), n(info.iot) },
        { QStringLiteral("slClassD"), n(info.classd) },
        { QStringLiteral("slActivate"), n(info.activate) },
        { QStringLiteral("txtVolume"), n(info.volume) },
        { QStringLiteral("txtFmVolume"), n(info.fmVolume) },
        { QStringLiteral("slFmMode"), n(info.fmMode) },
    };
}

// Fills the write by hand instead of through formWrite(), because its failure texts carry no
// prefix.
void BlocTarnV2::changeDeviceInfo(const DeviceInfo& info)
{
    debugLog(QString::fromUtf8(encodeJson(info.toJson())));
    V3DeviceClient::FormWrite write;
    write.fields = settingsForm(info); // no path: the device address itself
    write.logBefore = QStringLiteral("changeDeviceInfo");
    write.logReply = QStringLiteral("changeDeviceInfo");
    write.successText = QStringLiteral("thay đổi cài đặt thành công, đang khởi động lại ...");
    // Puts the body before the status: a reply "busy" with status 503 reads "busy - 503".
    write.otherStatusText = [](const http::Response& reply) {
        return reply.bodyText() + QStringLiteral(" - ") + QString::number(reply.statusCode);
    };
    write.failureMessage = [](const QString& failure) { return failure; };
    write.onFailure = V3DeviceClient::FormWrite::OnFailure::Log;
    (void)m_client.writeForm(std::move(write));
}

void BlocTarnV2::setDeviceAdminSetTime()
{
    (void)m_client.setDeviceAdminSetTime(QStringLiteral("setTime error "));
}

void BlocTarnV2::classDCfgMonitorChannel(int channel)
{
    (void)m_client.classDCfgMonitorChannel(channel, QStringLiteral("change classD error "));
}

// Posts to the page that takes media commands; the show is chosen by slMid and the action by
// txtMdCmd.
void BlocTarnV2::stopShow(qint64 mediaId)
{
    V3DeviceClient::FormWrite write = formWrite("/media.htm",
        { { QStringLiteral("slMid"), QString::number(mediaId) },
            { QStringLiteral("txtMdCmd"), QStringLiteral("4") } },
        "stop show error ");
    // Has to be built before the write is moved into writeForm(), since it reads write.fields.
    write.logReply = QStringLiteral("stopShow ") + V3DeviceClient::fieldMapText(write.fields);
    (void)m_client.writeForm(std::move(write));
}

// Host and port are read from the globals at each call, so a change there takes effect with the
// next connect. The two empty values are the user name and password: this broker is used without a
// login.
void BlocTarnV2::connectMqtt()
{
    const QString host = GlobalVariable::mqttBrokerHost;
    const int port = GlobalVariable::mqttBrokerPort;
    m_mqtt.connectToBroker({ host, port, GlobalVariable::uuid(), {}, {},
        QStringLiteral("connectMqtt ") + host + QStringLiteral(" - ") + QString::number(port) });
}

void BlocTarnV2::disconnectMqtt()
{
    m_mqtt.disconnectFromBroker();
}

// The way out for the MQTT commands of this bloc, so the rules on connection and device id apply
// to them alike.
bool BlocTarnV2::publish(const QString& deviceId, const QByteArray& text)
{
    return m_mqtt.publish(deviceId, text);
}

// Sends two messages in order, the second only if the first was published. A result of false can
// therefore mean that the delete has already gone out and just the streamback was refused.
bool BlocTarnV2::deleteAll(const QString& deviceId, const QString& streambackUrl, qint64 streambackDuration)
{
    return publish(deviceId, mqtt_device_command::deleteAll(deviceId))
        && publish(deviceId, mqtt_device_command::streamBack(deviceId, streambackUrl, 2, streambackDuration));
}

// Takes the URL first and the device id third, unlike deleteAll(). Both are strings, so swapped
// arguments still compile.
bool BlocTarnV2::streamBack(
    const QString& streambackUrl, qint64 streambackDuration, const QString& deviceId, int cmd)
{
    return publish(
        deviceId, mqtt_device_command::streamBack(deviceId, streambackUrl, cmd, streambackDuration));
}

bool BlocTarnV2::playShowEmergency(
    const QString& deviceId, const QString& fileUrl, qint64 fileCrc, qint64 fileSize)
{
    if (!mqtt_device_command::isDeviceId(deviceId))
        return publish(deviceId, {}); // refused there, with its log line; no command text logged
    // Built once, so the logged text and the published bytes carry the same time.
    const QByteArray text = mqtt_device_command::playShowEmergency(
        deviceId, fileUrl, fileCrc, fileSize, QDateTime::currentSecsSinceEpoch());
    debugLog(QStringLiteral("playShowEmergency ") + QString::fromUtf8(text));
    return publish(deviceId, text);
}

// The duration comes before the device id here, while the command builder wants the id first.
bool BlocTarnV2::playShowFM(qint64 fmDuration, const QString& deviceId, double fmFreq)
{
    return publish(deviceId,
        mqtt_device_command::playShowFM(deviceId, fmDuration, fmFreq, QDateTime::currentSecsSinceEpoch()));
}

void BlocTarnV2::runProcessCli(const QString& url)
{
    startProcessCli(url);
}

// Not a coroutine itself: it hands back the task of printLabel(), and the caller decides whether
// to await it.
QCoro::Task<> BlocTarnV2::printInformation(
    QString deviceId, QString vCode, QString imsi, QString printUrl, QString deviceAddress, QString model)
{
    label_print::PrintReporter reporter { this, [this](const QString& text) { sinkMessage(text); } };
    // The members are set by position, with the address before the model, and the last two stay
    // empty for this family. The print URL is no part of the request and is passed separately.
    label_print::LabelRequest request { deviceId, vCode, imsi, deviceAddress, model, {}, {} };
    return label_print::printLabel(
        std::move(reporter), label_print::LabelFamily::TarnV2, std::move(request), printUrl, 0);
}
