#pragma once

#include "bloc/bloc_base.h"
#include "bloc/device_info_panels.h"
#include "bloc/device_mqtt/device_mqtt_connection.h"
#include "bloc/device_ssh/device_ssh_session.h"
#include "bloc/stream.h"
#include "bloc/v3_family/v3_device_client.h"
#include "entity/enc/device_about_enc.h"
#include "entity/enc/device_gsm_enc.h"
#include "entity/enc/device_info_enc.h"
#include "entity/enc/device_player_enc.h"
#include "entity/enc/device_status_enc.h"

#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>

// The bloc of the legacy encoder's test page ("tarnENC"): the device's JSON reads, its 18-field
// settings form and its clock form (both taken with 302; redirects are not followed), the MQTT
// connection to the broker the device names with the FM test show and the delete of all shows,
// the external stream player and the legacy label job.
//
// Every operation but the MQTT commands is started and not awaited: it reports through the
// streams, the message stream and the debug log. The commands publish at once; they throw
// MqttNotConnectedError (or the client's error) without a connection and return false for a
// device id that is not digits (nothing published).
class BlocTarnENC : public BlocBase, public BlocSshCommands, public BlocEncPanels {
    Q_OBJECT

    BLOC_STREAM(QString, Message)
    BLOC_STREAM(int, MqttStatus)
    BLOC_STREAM(DeviceInfoEnc, DeviceInfo)
    BLOC_STREAM(DeviceStatusEnc, DeviceStatus)
    BLOC_STREAM(DeviceAboutEnc, DeviceAbout)
    BLOC_STREAM(bool, SshAuthenticated)
    BLOC_STREAM(QString, SshCmdResponse)
    BLOC_STREAM(int, BtnStep)
    BLOC_STREAM(DevicePlayerEnc, MidPlaying)
    BLOC_STREAM(DeviceGsmEnc, DeviceGsm)
    BLOC_STREAM(bool, SaveInfoStatus)

public:
    explicit BlocTarnENC(V3Links links = V3Links::process());

    // Closes the message and MQTT-state streams; the page disconnects MQTT before.
    void dispose() override;

    // Reads.
    void getDeviceInfo() override;
    void getDeviceStatus() override;
    void getDeviceAbout() override;
    void getGsm();
    // The whole player record; a failed read says nothing.
    void getPlayer();

    // Writes. A form taken (302) says "thay đổi thành công ..." and reads the identity again
    // 2 s later, once.
    void changeDeviceInfo(const DeviceInfoEnc& info) override;
    void setDeviceAdminSetTime();
    // The page has gone: a re-read still waiting is dropped.
    void cancelReRead();
    bool reReadPending() const { return m_reRead.isActive(); }

    // MQTT, to the broker of GlobalVariable::mqttBrokerHost and mqttBrokerPort.
    void connectMqtt();
    void disconnectMqtt();
    bool playShowFM(qint64 duration, const QString& deviceId, double frequencyMHz);
    bool deleteAllShow(const QString& deviceId);

    // A stream in a separate player window with a volume meter; the result is only logged.
    void runProcessCli(const QString& url);

    // The legacy labels, two per job, the job posted twice for four; texts go to the message
    // stream while the bloc lives.
    QCoro::Task<> printInformation(
        QString deviceId, QString vCode, QString imsi, QString printUrl, QString deviceAddress, int count);

    // The settings form of `info`, its 18 fields in the device's order.
    static http::Fields settingsForm(const DeviceInfoEnc& info);

    // Unix seconds of the FM show's times; the workstation's clock unless a test fixes it.
    void setClockForTesting(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    V3DeviceClient m_client;
    DeviceMqttConnection m_mqtt;
    QTimer m_reRead;
    std::function<qint64()> m_clock;
};
