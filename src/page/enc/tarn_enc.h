#pragma once

#include "bloc/bloc_tarn_enc.h"
#include "entity/app_setting.h"
#include "page/device_page/device_page_skeleton.h"

#include <optional>

class DeviceSshSession;

// The legacy encoder's test bench ("/home/tarnENC"): the settings row with the address coloured
// by the MQTT link, the identity, status, about and modem panels, the tools with the STREAMBACK
// box, the player line and the four steps, over BlocTarnENC from the BlocProvider the route
// wraps it in.
//
// The page holds the device record it last received from the device; a default record pushed
// by a refresh or by step 4 holds none. What writes the settings form ("nanoSim", "esim", the
// source tiles, step 4) writes the held record, and with none held says "chưa lấy được thông
// tin" and sends nothing, so a placeholder never reaches the device.
class TarnENC : public DevicePageSkeleton {
    Q_OBJECT
public:
    explicit TarnENC(QWidget* parent);

    BlocTarnENC* bloc() const { return m_bloc; }
    const std::optional<DeviceInfoEnc>& heldInfo() const { return m_info; }

private:
    QWidget* settingsRow();
    QWidget* infoRow();
    QWidget* toolsColumn();
    QWidget* steps();

    void takeInfo(const DeviceInfoEnc& record);
    // The held record changed by `change` and written; with none held only the refusal.
    void writeHeld(const std::function<void(DeviceInfoEnc&)>& change);
    // The held device's id when the MQTT commands can carry it; empty otherwise.
    QString deviceId() const;
    // The FM choices' refusal while a setting or the device id is missing.
    QString fmRefusal() const;
    // Runs an FM command: the step, the command and the notice, or "fm error " + the reason.
    void fmCommand(int step, const std::function<bool()>& publish);
    void stepThree();
    void stepFour();
    void printLabel(int count);

    BlocTarnENC* m_bloc = nullptr;
    DeviceSshSession* m_ssh = nullptr;
    AppSetting m_setting;
    std::optional<DeviceInfoEnc> m_info;
    QString m_imsi;
    int m_mqttState = 0;
};
