/*
 * Turns the page's calls into device requests, MQTT commands and label jobs, and hands the results
 * to the bloc's streams. Reads go through m_client, and each decoded record goes to the sink of
 * its own stream. A settings write that succeeds starts the m_reRead timer, whose timeout calls
 * getDeviceInfo, so the page gets the identity again without asking. MQTT commands need
 * connectMqtt first, and the connection's state changes come back through the MqttStatus stream.
 */
#include "bloc/bloc_tarn_enc.h"

#include "bloc/device_mqtt/mqtt_device_command.h"
#include "bloc/older_line_reads.h"
#include "bloc/print/label_printer.h"
#include "platform/debug_log.h"
#include "platform/process_runner.h"
#include "utils/global_variable.h"

#include <QDateTime>

namespace {

using Read = V3DeviceClient::Read;

// Counted from the last settings form taken: successes at 0 s and 1.5 s give one read at 3.5 s.
constexpr int kReReadDelayMs = 2000;
// Both the settings form and the clock form count as taken on this status alone, so even a 200 is
// not a success here.
constexpr int kFormTaken = 302;

} // namespace

// The client writes its texts straight into this bloc's message stream. m_reRead is declared after
// m_client, so it is destroyed first and cannot fire into a client that is gone.
BlocTarnENC::BlocTarnENC(V3Links links)
    : m_client(this, streamMessage(), std::move(links))
    , m_mqtt(DeviceMqttCallbacks::states([this](int state) { sinkMqttStatus(state); }), this)
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    m_reRead.setSingleShot(true);
    m_reRead.setInterval(kReReadDelayMs);
    connect(&m_reRead, &QTimer::timeout, this, [this] { getDeviceInfo(); });
    debugLog(QStringLiteral("Run BlocTarnENC"));
}

// The timer stops before the streams close, so no waiting re-read starts on a bloc already
// disposed of. The record streams are not closed here.
void BlocTarnENC::dispose()
{
    m_reRead.stop();
    streamMessage().close();
    streamMqttStatus().close();
}

void BlocTarnENC::getDeviceInfo()
{
    (void)m_client.readInto<DeviceInfoEnc>(
        older_line_reads::deviceInfo(), [this](const DeviceInfoEnc& record) { sinkDeviceInfo(record); });
}

void BlocTarnENC::getDeviceStatus()
{
    (void)m_client.readInto<DeviceStatusEnc>(older_line_reads::deviceStatus(),
        [this](const DeviceStatusEnc& record) { sinkDeviceStatus(record); });
}

void BlocTarnENC::getDeviceAbout()
{
    (void)m_client.readInto<DeviceAboutEnc>(older_line_reads::deviceAbout(Read::LogForm::Status),
        [this](const DeviceAboutEnc& record) { sinkDeviceAbout(record); });
}

void BlocTarnENC::getGsm()
{
    (void)m_client.readInto<DeviceGsmEnc>(
        older_line_reads::gsm(), [this](const DeviceGsmEnc& record) { sinkDeviceGsm(record); });
}

void BlocTarnENC::getPlayer()
{
    (void)m_client.readInto<DevicePlayerEnc>(
        Read::of("/player.json", "getPlayer", QString(), Read::OtherStatus::Silent),
        [this](const DevicePlayerEnc& record) { sinkMidPlaying(record); });
}

// Numbers are sent as decimal text, so an mqttPort of 1883 becomes "1883"; streamingPort and
// audioSource are passed on as they are. The form is always whole, so a caller changing one
// setting must fill the others with the values to keep.
http::Fields BlocTarnENC::settingsForm(const DeviceInfoEnc& info)
{
    const auto n = [](qint64 value) { return QString::number(value); };
    return {
        { QStringLiteral("txtLanIp"), info.lanIp },
        { QStringLiteral("txtLanSubnet"), info.lanSubnet },
        { QStringLiteral("txtLanGateway"), info.lanGateway },
        { QStringLiteral("slMqttSecurity"), n(info.mqttSecurity) },
        { QStringLiteral("txtMqttServer"), info.mqttServer },
        { QStringLiteral("txtMqttPort"), n(info.mqttPort) },
        { QStringLiteral("txtStreamingServer"), info.streamingServer },
        { QStringLiteral("txtMountPoint"), info.mountPoint },
        { QStringLiteral("txtStreamingPort"), info.streamingPort },
        { QStringLiteral("slSimMode"), n(info.simMode) },
        { QStringLiteral("slMobileMode"), n(info.mobileMode) },
        { QStringLiteral("txtMobileApn"), info.mobileApn },
        { QStringLiteral("slAudioSource"), info.audioSource },
        { QStringLiteral("txtGenericCycle"), n(info.genericCycle) },
        { QStringLiteral("txtStatusCycle"), n(info.statusCycle) },
        { QStringLiteral("txtVolume"), n(info.volume) },
        { QStringLiteral("txtFmVolume"), n(info.fmVolume) },
        { QStringLiteral("slFmMode"), n(info.fmMode) },
    };
}

void BlocTarnENC::changeDeviceInfo(const DeviceInfoEnc& info)
{
    V3DeviceClient::FormWrite write;
    write.path = QStringLiteral("/index.htm");
    write.fields = settingsForm(info);
    write.logBefore = QStringLiteral("changeAudioSource");
    write.logReply = QStringLiteral("reset default");
    write.logReplyBody = true;
    write.successStatus = kFormTaken;
    write.successText = QStringLiteral("thay đổi thành công ...");
    // The device restarts with the new settings; one read once it is back. A later success
    // starts the wait again rather than adding a second read.
    write.onSuccess = [this] { m_reRead.start(); };
    // A reply with another status shows its body and code: body "busy" with status 500 reads
    // "reset fail busy - 500".
    write.otherStatusText = [](const http::Response& reply) {
        return QStringLiteral("reset fail ") + reply.bodyText() + QStringLiteral(" - ")
            + QString::number(reply.statusCode);
    };
    write.failureMessage = [](const QString& failure) { return QStringLiteral("reset fail ") + failure; };
    write.onFailure = V3DeviceClient::FormWrite::OnFailure::None;
    (void)m_client.writeForm(std::move(write));
}

// Unlike the settings form, this one starts no re-read.
void BlocTarnENC::setDeviceAdminSetTime()
{
    (void)m_client.setDeviceAdminSetTime(QStringLiteral("setTime error "), kFormTaken);
}

// Stopping an idle timer has no effect, so this may be called with no re-read waiting.
void BlocTarnENC::cancelReRead()
{
    m_reRead.stop();
}

// Host and port are taken at the call, so a broker changed later counts only from the next
// connect.
void BlocTarnENC::connectMqtt()
{
    m_mqtt.connectToBroker({ GlobalVariable::mqttBrokerHost, GlobalVariable::mqttBrokerPort,
        GlobalVariable::uuid(), {}, {}, {} });
}

void BlocTarnENC::disconnectMqtt()
{
    m_mqtt.disconnectFromBroker();
}

// The device id is both the publish target and part of the command. The clock is asked at each
// call, so the show's times count from the moment of sending.
bool BlocTarnENC::playShowFM(qint64 duration, const QString& deviceId, double frequencyMHz)
{
    return m_mqtt.publish(
        deviceId, mqtt_device_command::playShowFM(deviceId, duration, frequencyMHz, m_clock()));
}

bool BlocTarnENC::deleteAllShow(const QString& deviceId)
{
    return m_mqtt.publish(deviceId, mqtt_device_command::deleteAll(deviceId));
}

void BlocTarnENC::runProcessCli(const QString& url)
{
    startProcessCli(url);
}

// Not a coroutine itself: it builds the reporter and the request, then returns printLabel's task,
// which the caller holds.
QCoro::Task<> BlocTarnENC::printInformation(
    QString deviceId, QString vCode, QString imsi, QString printUrl, QString deviceAddress, int count)
{
    label_print::PrintReporter reporter { this, [this](const QString& text) { sinkMessage(text); } };
    label_print::LabelRequest request { deviceId, vCode, imsi, deviceAddress, {}, {}, {} };
    return label_print::printLabel(
        std::move(reporter), label_print::LabelFamily::TarnENC, std::move(request), printUrl, count);
}
