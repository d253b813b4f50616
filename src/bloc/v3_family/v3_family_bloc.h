#pragma once

#include "bloc/bloc_base.h"
#include "bloc/stream.h"
#include "bloc/v3_family/bloc_device_panels.h"
#include "bloc/v3_family/v3_device_client.h"
#include "bloc/v3_family/v3_family_strategy.h"
#include "bloc/v3_family/v3_ssh_session.h"
#include "entity/v3/device_ioct.h"
#include "entity/v3/v3_about.h"
#include "entity/v3/v3_class_d.h"
#include "entity/v3/v3_gsm.h"
#include "entity/v3/v3_setting.h"
#include "entity/v3/v3_status.h"
#include "platform/debug_log.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <utility>

// The part of every v3-family page bloc that is the same in each family: the streams the
// page and the panels draw from, the seven reads, the health check, the io ports, class-D,
// the clock and the device registration after each identity read. A family derives from it
// with its identity and player record types and supplies its strategy; what it adds (the
// settings record, bulletins, the IoT platform) stays in the family's own bloc.
//
// Every operation is started and not awaited: it returns at once and reports through the
// streams, the message stream and the debug log.
template <class Info, class Player>
class V3FamilyBloc : public BlocBase, public BlocDevicePanels, public BlocSshCommands {
public:
    using InfoRecord = Info;
    using PlayerRecord = Player;

    BLOC_STREAM(QString, Message)
    // Fed by no operation of the v3 family; the pages' address line listens to it.
    BLOC_STREAM(int, MqttStatus)
    BLOC_STREAM(Info, DeviceInfo)
    BLOC_STREAM(bool, SshAuthenticated)
    BLOC_STREAM(QString, SshCmdResponse)
    BLOC_STREAM(int, BtnStep)
    BLOC_STREAM(V3Status, DeviceStatus)
    BLOC_STREAM(bool, Internet)
    BLOC_STREAM(V3ClassD, DeviceClassD)
    BLOC_STREAM(V3About, DeviceAbout)
    BLOC_STREAM(V3Setting, DeviceSettings)
    BLOC_STREAM(V3Gsm, DeviceGsm)
    BLOC_STREAM(Player, Player)
    BLOC_STREAM(QList<Port>, Ioct)
    BLOC_STREAM(bool, SaveInfoStatus)

public:
    // Closes the message and MQTT-state streams only; replies still in flight then reach no
    // screen and show no text.
    void dispose() override
    {
        streamMessage().close();
        streamMqttStatus().close();
    }

    // Reads. A reply other than 200, a failed request or a body that does not decode leaves
    // the stream's last record in place.
    void getDeviceInfo() override { (void)runGetDeviceInfo(); }
    void getDeviceStatus() override
    {
        (void)readInto<V3Status>({ QStringLiteral("/status.json"), QStringLiteral("getDeviceStatus"), true },
            &V3FamilyBloc::sinkDeviceStatus);
    }
    void getDeviceAbout() override
    {
        (void)readInto<V3About>({ QStringLiteral("/about.json"), QStringLiteral("getDeviceAbout") },
            &V3FamilyBloc::sinkDeviceAbout);
    }
    void getGsm()
    {
        (void)readInto<V3Gsm>({ QStringLiteral("/gsm.json"), QString() }, &V3FamilyBloc::sinkDeviceGsm);
    }
    void getDeviceSettings() override
    {
        (void)readInto<V3Setting>({ QStringLiteral("/settings.json"), QStringLiteral("getDeviceSettings") },
            &V3FamilyBloc::sinkDeviceSettings);
    }
    void getDeviceClassD()
    {
        (void)readInto<V3ClassD>({ QStringLiteral("/classd.json"), QStringLiteral("getDeviceClassD") },
            &V3FamilyBloc::sinkDeviceClassD);
    }
    void getPlayer()
    {
        (void)readInto<Player>(
            { QStringLiteral("/player.json"), QStringLiteral("getPlayer") }, &V3FamilyBloc::sinkPlayer);
    }
    void checkInternet() { (void)runCheckInternet(); }

    // Io ports: a 200 reply of "/io.json" replaces the kept list (an empty one included) and
    // pushes it; a failure keeps the previous list. A switch reply sets the value of the first
    // kept port with its address and pushes the list again, also when none matched.
    void getIoct() { (void)runGetIoct(); }
    void ioctControl(int address, int command) { (void)runIoctControl(address, command); }
    const QList<Port>& ports() const { return m_ports; }

    // Writes.
    void changeSettings(int txType, int sim)
    {
        (void)m_client.writeForm(m_strategy->settingsForm(txType, sim));
    }
    void classDCfgMonitorChannel(int channel) override { (void)m_client.classDCfgMonitorChannel(channel); }
    void setDeviceAdminSetTime() { (void)m_client.setDeviceAdminSetTime(); }

    // Registration on the administration server; it waits for the bloc's own login when one
    // is under way, so it goes out with the header set that login left.
    void addThing(const QString& deviceId, const QString& vCode)
    {
        if (!m_loginFinished) {
            m_pendingRegistrations.append({ deviceId, vCode });
            return;
        }
        (void)m_client.addThing(deviceId, m_strategy->registration(m_client, deviceId, vCode));
    }

    // Test shows and streamback, the family's way.
    void sendShowAudio(V3FamilyStrategy::AudioShow show)
    {
        (void)m_strategy->sendShowAudio(m_client, std::move(show));
    }
    void sendShowFM(V3FamilyStrategy::FmShow show)
    {
        (void)m_strategy->sendShowFM(m_client, std::move(show));
    }
    void streamBack(V3FamilyStrategy::Streamback streamback)
    {
        (void)m_strategy->streamBack(m_client, std::move(streamback));
    }

    V3DeviceClient& client() { return m_client; }
    V3FamilyStrategy& strategy() { return *m_strategy; }

protected:
    V3FamilyBloc(std::unique_ptr<V3FamilyStrategy> strategy, V3Links links)
        : m_client(this, streamMessage(), std::move(links))
        , m_strategy(std::move(strategy))
    {
    }

    // Starts the administration login; registrations asked for meanwhile wait for its end.
    void startLoginVirelAdmin() { (void)runLogin(); }

private:
    template <class Record, class Sink> QCoro::Task<> readInto(V3DeviceClient::Read read, Sink sink)
    {
        QPointer<V3FamilyBloc> self(this);
        auto request = m_client.read<Record>(std::move(read));
        const std::optional<Record> record = co_await request;
        if (self && record)
            (self->*sink)(*record);
    }

    QCoro::Task<> runGetDeviceInfo()
    {
        QPointer<V3FamilyBloc> self(this);
        const QString url = m_client.deviceUrl(QStringLiteral("/index.json"));
        debugLog(QUrl(url).host());
        if (m_strategy->logsIdentityHeaders()) {
            QStringList headers;
            for (const auto& [name, value] : m_client.links().deviceReadHeaders())
                if (name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) != 0)
                    headers << name + QStringLiteral(": ") + value;
            debugLog(url + QStringLiteral(" - {") + headers.join(QStringLiteral(", ")) + QLatin1Char('}'));
        } else {
            debugLog(url);
        }
        auto request
            = m_client.read<Info>({ QStringLiteral("/index.json"), QStringLiteral("getDeviceInfo") });
        const std::optional<Info> record = co_await request;
        if (!self || !record)
            co_return;
        sinkDeviceInfo(*record);
        addThing(record->tarnId, record->vCode);
    }

    QCoro::Task<> runCheckInternet()
    {
        QPointer<V3FamilyBloc> self(this);
        auto request = m_client.checkInternet();
        const std::optional<bool> online = co_await request;
        if (self && online)
            sinkInternet(*online);
    }

    QCoro::Task<> runGetIoct()
    {
        QPointer<V3FamilyBloc> self(this);
        auto request = m_client.getIoct();
        const std::optional<QList<Port>> ports = co_await request;
        if (!self || !ports)
            co_return;
        m_ports = *ports;
        sinkIoct(m_ports);
    }

    QCoro::Task<> runIoctControl(int address, int command)
    {
        QPointer<V3FamilyBloc> self(this);
        auto request = m_client.ioctControl(address, command);
        const auto reply = co_await request;
        if (!self || !reply)
            co_return;
        for (Port& port : m_ports) {
            if (port.addr == reply->first) {
                port.value = reply->second;
                break;
            }
        }
        sinkIoct(m_ports);
    }

    QCoro::Task<> runLogin()
    {
        QPointer<V3FamilyBloc> self(this);
        m_loginFinished = false;
        auto sink = [self](const QString& text) {
            if (self)
                self->sinkMessage(text);
        };
        try {
            auto login = m_client.links().loginVirelAdmin(sink);
            co_await login;
        } catch (const std::exception& e) {
            debugLog(QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        m_loginFinished = true;
        const auto pending = std::exchange(m_pendingRegistrations, {});
        for (const auto& [deviceId, vCode] : pending)
            addThing(deviceId, vCode);
    }

    V3DeviceClient m_client;
    std::unique_ptr<V3FamilyStrategy> m_strategy;
    QList<Port> m_ports;
    bool m_loginFinished = true;
    QList<std::pair<QString, QString>> m_pendingRegistrations;
};
