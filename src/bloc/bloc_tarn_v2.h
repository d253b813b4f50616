#pragma once

#include "bloc/bloc_base.h"
#include "bloc/device_info_panels.h"
#include "bloc/device_mqtt/device_mqtt_connection.h"
#include "bloc/device_ssh/device_ssh_session.h"
#include "bloc/stream.h"
#include "bloc/v3_family/v3_device_client.h"
#include "entity/v2/device_about.h"
#include "entity/v2/device_class_d.h"
#include "entity/v2/device_gsm.h"
#include "entity/v2/device_info.h"
#include "entity/v2/device_player.h"
#include "entity/v2/device_status.h"
#include "entity/v3/device_ioct.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The bloc of the v2 gateway test page ("tarnV2"): the device's web interface (JSON reads,
// the settings form posted to the device address itself, class-D, clock, io ports, stopping a
// show), the MQTT connection to the broker the device names with the four test commands, the
// external stream player and the v2 label job.
//
// Every operation but the MQTT commands is started and not awaited: it reports through the
// streams, the message stream and the debug log. The commands publish at once; they throw
// MqttNotConnectedError without a connection and return false for a device id that is not
// digits (nothing published).
class BlocTarnV2 : public BlocBase, public BlocSshCommands, public BlocV2Panels {
    Q_OBJECT

    BLOC_STREAM(QString, Message)
    BLOC_STREAM(int, MqttStatus)
    BLOC_STREAM(DeviceInfo, DeviceInfo)
    BLOC_STREAM(DeviceStatus, DeviceStatus)
    BLOC_STREAM(DeviceClassD, DeviceClassD)
    BLOC_STREAM(DeviceAbout, DeviceAbout)
    BLOC_STREAM(bool, SshAuthenticated)
    BLOC_STREAM(QString, SshCmdResponse)
    BLOC_STREAM(int, BtnStep)
    BLOC_STREAM(qint64, MidPlaying)
    BLOC_STREAM(DeviceGsm, DeviceGsm)
    BLOC_STREAM(QList<Port>, Ioct)
    BLOC_STREAM(bool, SaveInfoStatus)

public:
    explicit BlocTarnV2(V3Links links = V3Links::process());

    // Closes the message and MQTT-state streams; the page disconnects MQTT before.
    void dispose() override;

    // Reads.
    void getDeviceInfo() override;
    void getDeviceStatus() override;
    void getDeviceAbout() override;
    void getGsm();
    void getDeviceClassD();
    // The media id playing now into the media-id stream; 0 whenever it cannot be read.
    void getPlayer();
    void getIoct();

    // Writes.
    // The 15-field settings form from `info`, posted to the device address itself.
    void changeDeviceInfo(const DeviceInfo& info) override;
    void setDeviceAdminSetTime();
    void classDCfgMonitorChannel(int channel) override;
    void stopShow(qint64 mediaId);
    void ioctControl(int address, int command);

    // MQTT, to the broker of GlobalVariable::mqttBrokerHost and mqttBrokerPort.
    void connectMqtt();
    void disconnectMqtt();
    bool deleteAll(const QString& deviceId, const QString& streambackUrl, qint64 streambackDuration);
    bool streamBack(
        const QString& streambackUrl, qint64 streambackDuration, const QString& deviceId, int cmd);
    bool playShowEmergency(const QString& deviceId, const QString& fileUrl, qint64 fileCrc, qint64 fileSize);
    bool playShowFM(qint64 fmDuration, const QString& deviceId, double fmFreq);

    // A stream in a separate player window with a volume meter; the result is only logged.
    void runProcessCli(const QString& url);

    // The device's labels, one job; texts go to the message stream while the bloc lives.
    QCoro::Task<> printInformation(QString deviceId, QString vCode, QString imsi, QString printUrl,
        QString deviceAddress, QString model);

    const QList<Port>& ports() const { return m_ports; }

    // The settings form of `info`, in the device's order ("slIot" before "slClassD").
    static http::Fields settingsForm(const DeviceInfo& info);
    // The media id of a player record: the part of `playing` before the first comma without
    // "ID=(", as a decimal number; 0 when there is none or it does not parse (logged).
    static qint64 mediaId(const DevicePlayer& player);

private:
    QCoro::Task<> runGetPlayer();
    bool publish(const QString& deviceId, const QByteArray& text);

    V3DeviceClient m_client;
    DeviceMqttConnection m_mqtt;
    QList<Port> m_ports;
};
