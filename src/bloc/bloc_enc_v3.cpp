/*
 * Serves the encoder v3 page on top of the shared v3-family bloc. Construction logs, reads the
 * settings record once and hands a copy to the strategy, so bloc and strategy work from the same
 * values. Form writes are described by reportedWrite and sent by the device client, while
 * bulletins, shows and streamback go through an IotPlatform obtained from that client for each
 * call. Neither way returns a result to the page; a form write reports through the texts set in
 * it.
 */
#include "bloc/bloc_enc_v3.h"

#include "bloc/iot/iot_platform.h"
#include "platform/debug_log.h"
#include "utils/setting_record.h"

namespace {

// The first steps of a construction: the log line, then the settings record, read this once.
std::optional<AppSetting> startRun()
{
    debugLog(QStringLiteral("Run BlocEncV3"));
    // The record is copied out, so a later change of the stored settings does not reach a bloc
    // that is already built.
    if (const AppSetting* stored = SettingRecord::instance().readable())
        return *stored;
    return std::nullopt;
}

// An encoder form write: the form in the log first, the reply's status after it, `successText`
// on 200, "fail " + body + " " + status for any other status (302 too), "fail " + the failure
// + "}" for a failed request.
V3DeviceClient::FormWrite reportedWrite(
    const QString& path, http::Fields fields, const QString& logReply, const QString& successText)
{
    // Only fills in the description of a write; nothing is sent until it is given to the client.
    V3DeviceClient::FormWrite write;
    write.path = path;
    write.fields = std::move(fields);
    write.logBefore = QStringLiteral("changeDeviceInfo");
    write.logReply = logReply;
    write.successText = successText;
    write.reportStatus = true;
    write.onFailure = V3DeviceClient::FormWrite::OnFailure::Message;
    write.failureSuffix = QStringLiteral("}");
    return write;
}

} // namespace

// startRun is an argument of the delegated constructor, so the log line and the read come before
// the base class and the strategy, which needs the record, are built.
BlocEncV3::BlocEncV3(V3Links links)
    : BlocEncV3(std::move(links), startRun())
{
}

// Bases are initialised before members, so the strategy copies setting before m_setting moves from
// it. Moving it in the base's initialiser would leave the bloc with a moved-from record.
BlocEncV3::BlocEncV3(V3Links links, std::optional<AppSetting> setting)
    : V3FamilyBloc(
        std::make_unique<EncV3Strategy>(setting), std::move(links), label_print::LabelFamily::EncV3)
    , m_setting(std::move(setting))
{
    // With the own server chosen there is no login; registrations then go out with the header
    // set as it stands.
    if (m_setting && m_setting->server == 0)
        startLoginVirelAdmin();
}

void BlocEncV3::dispose()
{
    // The override hides the base version, so without this call the shared streams would stay
    // open.
    V3FamilyBloc::dispose();
    closeBulletinStreams();
}

// The form carries nine values out of info besides the three arguments, so whatever info holds is
// written to the device along with them. audioSource goes out as given, but monitoring is reduced
// to a flag: 1 sends "1", and 0, 2 or -1 send "0".
http::Fields BlocEncV3::streamingFields(
    const EncV3Info& info, const QString& mountPoint, int audioSource, int monitoring)
{
    return {
        { QStringLiteral("txtLanIp"), info.lanIp },
        { QStringLiteral("txtLanSubnet"), info.lanSubnet },
        { QStringLiteral("txtLanGateway"), info.lanGateway },
        { QStringLiteral("txtBootstrapServer"), info.bootstrapServer },
        { QStringLiteral("slMqttSecurity"), QString::number(info.mqttSecurity) },
        { QStringLiteral("txtMqttServer"), info.mqttServer },
        { QStringLiteral("txtMqttPort"), QString::number(info.mqttPort) },
        { QStringLiteral("txtStreamingServer"), info.streamingServer },
        { QStringLiteral("txtStreamingPort"), QString::number(info.streamingPort) },
        { QStringLiteral("txtMountPoint"), mountPoint },
        { QStringLiteral("slAudioSource"), QString::number(audioSource) },
        { QStringLiteral("ckMonitoringSource"), monitoring == 1 ? QStringLiteral("1") : QStringLiteral("0") },
    };
}

void BlocEncV3::updateStreamingSetting(
    const EncV3Info& info, const QString& mountPoint, int audioSource, int monitoring)
{
    (void)client().writeForm(reportedWrite(QStringLiteral("/index.htm"),
        streamingFields(info, mountPoint, audioSource, monitoring), QStringLiteral("updateStreamingSetting"),
        QStringLiteral("change Streaming success")));
}

void BlocEncV3::createRecord(const RecordCreate& record, const QString& deviceId)
{
    IotPlatform::of(client()).createRecord(record, deviceId);
}

EncV3Strategy::EncV3Strategy(std::optional<AppSetting> setting)
    : m_setting(std::move(setting))
{
}

// Neither argument is range-checked. settingsFields(1, 0) sends slTxType=1 and slSim=0, and both
// volumes go out as 50.
http::Fields EncV3Strategy::settingsFields(int txType, int sim)
{
    // The seven fixed values go with every switch, whatever the device had.
    return {
        { QStringLiteral("slTxType"), QString::number(txType) },
        { QStringLiteral("slSim"), QString::number(sim) },
        { QStringLiteral("slMobileMode"), QStringLiteral("4") },
        { QStringLiteral("slIoct"), QStringLiteral("0") },
        { QStringLiteral("slClassD"), QStringLiteral("1") },
        { QStringLiteral("slActivate"), QStringLiteral("1") },
        { QStringLiteral("txtVolume"), QStringLiteral("50") },
        { QStringLiteral("txtFmVolume"), QStringLiteral("50") },
        { QStringLiteral("slFmMode"), QStringLiteral("0") },
    };
}

// Leaves the success text to the caller, so writes with different messages share the same fields
// and failure handling.
V3DeviceClient::FormWrite EncV3Strategy::settingsWrite(int txType, int sim, const QString& successText)
{
    return reportedWrite(QStringLiteral("/settings.htm"), settingsFields(txType, sim),
        QStringLiteral("changeSettings"), successText);
}

V3DeviceClient::FormWrite EncV3Strategy::settingsForm(int txType, int sim) const
{
    // The text says that the switch between ethernet and eSIM succeeded and asks to wait for the
    // device to start up.
    return settingsWrite(txType, sim, QStringLiteral("chuyển ethernet/esim success, đợi thiết bị khởi động"));
}

V3DeviceClient::Registration EncV3Strategy::registration(
    V3DeviceClient& client, const QString& deviceId, const QString& vCode)
{
    // m_setting is empty when the record could not be read at construction; it is passed on as it
    // is, and bootstrapBaseUrl chooses the address.
    const IotPlatform platform = IotPlatform::of(client);
    return platform.registration(deviceId, vCode, platform.bootstrapBaseUrl(m_setting));
}

QCoro::Task<> EncV3Strategy::sendShowAudio(V3DeviceClient& client, AudioShow show)
{
    // The clock is read at the moment of sending. Nothing is awaited here, so the end of the task
    // does not mean that the device has acted on the command.
    IotPlatform::of(client).sendShowInfo(show, iot::readClock());
    co_return;
}

QCoro::Task<> EncV3Strategy::sendShowFM(V3DeviceClient& client, FmShow show)
{
    IotPlatform::of(client).sendShowFM(show, iot::readClock());
    co_return;
}

QCoro::Task<> EncV3Strategy::streamBack(V3DeviceClient& client, Streamback streamback)
{
    // Unlike the two shows, this command is given no clock reading.
    IotPlatform::of(client).streamBack(streamback);
    co_return;
}
