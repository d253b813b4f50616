#pragma once

#include "bloc/v3_family/v3_family_bloc.h"
#include "entity/app_setting.h"
#include "entity/v3/v3_info.h"
#include "entity/v3/v3_player.h"

#include <optional>

// The bloc of the v3 gateway test page ("tarnV3"). Besides the shared v3-family bloc it
// writes the connection presets and deletes the test shows; its strategy sends the test shows
// straight to the device. At construction it reads the settings record (storing the default one when
// there is none) and logs in to the administration server; registrations of identities read
// meanwhile wait for that login to end.
class BlocTarnV3 : public V3FamilyBloc<V3Info, V3Player> {
    Q_OBJECT
public:
    explicit BlocTarnV3(V3Links links = V3Links::process());

    // "/index.htm": the connection preset, with the fixed subnet and empty IoT thing fields.
    void changeConnectInfo(const QString& bootstrapServer, const QString& mqttServer, int mqttPort,
        int mqttSecurity, const QString& lanIp, const QString& lanGateway);
    // The "QLF" preset: "https://" + the operator IoT platform's host as the bootstrap server, the
    // host as the MQTT server, port 6668, security 1. With the platform's address unset or a
    // placeholder nothing is written (see V3DeviceClient::refuseUnconfiguredPreset).
    void changeConnectInfoQlf(const QString& lanIp, const QString& lanGateway);
    // "/media.htm": deletes show `mid` (33333 the audio test, 11111 the FM test).
    void deleteAllMedia(int mid);

    // The settings record read at construction; none when the stored one was unreadable.
    const std::optional<AppSetting>& setting() const { return m_setting; }

private:
    std::optional<AppSetting> m_setting;
};

// The v3 gateway's own ways: the four-field settings form, test shows posted to the device
// with exactly the device credential and "Content-Type: application/json", no pre-check
// before the registration.
class TarnV3Strategy : public V3FamilyStrategy {
public:
    V3DeviceClient::FormWrite settingsForm(int txType, int sim) const override;
    bool logsIdentityHeaders() const override { return true; }
    QCoro::Task<> sendShowAudio(V3DeviceClient& client, AudioShow show) override;
    QCoro::Task<> sendShowFM(V3DeviceClient& client, FmShow show) override;
    QCoro::Task<> streamBack(V3DeviceClient& client, Streamback streamback) override;

    // The JSON body of a test show, at Unix time `now` and local second of the day `secondOfDay`.
    static QByteArray fmShowBody(double frequencyMHz, qint64 now, qint64 secondOfDay);
    static QByteArray audioShowBody(
        const QString& url, qint64 crc, qint64 size, qint64 duration, qint64 now, qint64 secondOfDay);
};
