#pragma once

#include "bloc/bloc_tarn_v2.h"
#include "entity/app_setting.h"
#include "page/device_page/device_page_skeleton.h"

#include <QPointer>

#include <optional>

class DeviceSshSession;
class QHBoxLayout;

// The v2 gateway's test bench ("/home/tarnV2"): the settings row with the address coloured by
// the MQTT link, the device panels, the tools with the STREAMBACK box, the io strip, the player
// line and the four steps, over BlocTarnV2 from the BlocProvider the route wraps it in.
//
// The page holds the device record it last received from the device; a default record pushed
// by a reset or a refresh holds none. What writes the settings form (tools, steps 1 and 4, the
// io-control tiles) writes the held record, and with none held says "chưa lấy được thông tin"
// and sends nothing, so a placeholder never reaches the device.
class TarnV2Page : public DevicePageSkeleton {
    Q_OBJECT
public:
    explicit TarnV2Page(QWidget* parent);

    BlocTarnV2* bloc() const { return m_bloc; }
    const std::optional<DeviceInfo>& heldInfo() const { return m_info; }
    QString model() const { return m_model; }

private:
    QWidget* settingsRow();
    QWidget* infoRow();
    QWidget* toolsColumn();
    QWidget* steps();

    void takeInfo(const DeviceInfo& record);
    // The held record changed by `change` and written; with none held only the refusal.
    void writeHeld(const std::function<void(DeviceInfo&)>& change);
    void pushDefaults();
    QString deviceId() const;
    void stepThree();
    void printLabel();
    // Runs an MQTT command; a failure gives `failureText` (+ the reason when `withReason`).
    void command(const std::function<bool()>& publish, const QString& failureText, bool withReason);

    BlocTarnV2* m_bloc = nullptr;
    DeviceSshSession* m_ssh = nullptr;
    AppSetting m_setting;
    std::optional<DeviceInfo> m_info;
    std::optional<DeviceStatus> m_lastStatus;
    QString m_model = QStringLiteral("VIREL");
    QString m_imsi;
    int m_mqttState = 0;
    qint64 m_midPlaying = 0; // the device's media ids are 64-bit
};
