#pragma once

#include "bloc/bloc_base.h"
#include "bloc/device_ssh/device_ssh_session.h"
#include "bloc/print/label_job.h"
#include "bloc/stream.h"
#include "bloc/v3_family/bloc_device_panels.h"
#include "bloc/v3_family/v3_device_client.h"
#include "bloc/v3_family/v3_family_strategy.h"
#include "entity/v3/device_ioct.h"
#include "entity/v3/v3_about.h"
#include "entity/v3/v3_class_d.h"
#include "entity/v3/v3_gsm.h"
#include "entity/v3/v3_setting.h"
#include "entity/v3/v3_status.h"
#include "platform/deferred_result.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

// The part of every v3-family page bloc that does not name the family's identity or player
// record: the streams the shared page and the panels draw from, the reads, the health check, the
// io ports, class-D, the clock, the device registration after each identity read, the test shows
// through the family's strategy and the label job of the family given at construction. What a
// family adds (connection presets, bulletins, the IoT platform) stays in the family's own bloc.
//
// Every operation is started and not awaited: it returns at once and reports through the
// streams, the message stream and the debug log.
class V3FamilyBlocCore : public BlocBase, public BlocDevicePanels, public BlocSshCommands {
    Q_OBJECT

    BLOC_STREAM(QString, Message)
    // Fed by no operation of the v3 family; the pages' address line listens to it.
    BLOC_STREAM(int, MqttStatus)
    BLOC_STREAM(bool, SshAuthenticated)
    BLOC_STREAM(QString, SshCmdResponse)
    BLOC_STREAM(int, BtnStep)
    BLOC_STREAM(V3Status, DeviceStatus)
    BLOC_STREAM(bool, Internet)
    BLOC_STREAM(V3ClassD, DeviceClassD)
    BLOC_STREAM(V3About, DeviceAbout)
    BLOC_STREAM(V3Setting, DeviceSettings)
    BLOC_STREAM(V3Gsm, DeviceGsm)
    BLOC_STREAM(QList<Port>, Ioct)
    BLOC_STREAM(bool, SaveInfoStatus)

public:
    // Closes the message and MQTT-state streams only; replies still in flight then reach no
    // screen and show no text.
    void dispose() override;

    // Reads. A reply other than 200, a failed request or a body that does not decode leaves
    // the stream's last record in place. The identity and player reads are the family's.
    void getDeviceStatus() override;
    void getDeviceAbout() override;
    void getGsm();
    void getDeviceSettings() override;
    void getDeviceClassD();
    virtual void getPlayer() = 0;
    void checkInternet();

    // Io ports: a 200 reply of "/io.json" replaces the kept list (an empty one included) and
    // pushes it; a failure keeps the previous list. A switch reply sets the value of the first
    // kept port with its address and pushes the list again, also when none matched.
    void getIoct();
    void ioctControl(int address, int command);
    const QList<Port>& ports() const { return m_ports; }

    // Writes.
    void changeSettings(int txType, int sim);
    void classDCfgMonitorChannel(int channel) override;
    void setDeviceAdminSetTime();

    // Registration on the administration server, the family's pre-check first. The POST waits
    // for the bloc's own login when one is under way, so it goes out with the header set that
    // login left; the pre-check does not wait.
    void addThing(const QString& deviceId, const QString& vCode);

    // Test shows and streamback, the family's way.
    void sendShowAudio(V3FamilyStrategy::AudioShow show);
    void sendShowFM(V3FamilyStrategy::FmShow show);
    void streamBack(V3FamilyStrategy::Streamback streamback);

    // The device's labels in the family's layout: `count` 4 sends the job twice. Texts go to the
    // message stream while the bloc lives.
    QCoro::Task<> printInformation(QString deviceId, QString vCode, QString imsi, QString printUrl,
        QString deviceAddress, QString model, int count);

    // Plays a stream in a separate player window with a volume meter; the result is only logged.
    void runProcessCli(const QString& url);

    ~V3FamilyBlocCore() override;

    V3DeviceClient& client() { return m_client; }
    const V3Links& links() const { return m_client.links(); }
    V3FamilyStrategy& strategy() { return *m_strategy; }

protected:
    V3FamilyBlocCore(
        std::unique_ptr<V3FamilyStrategy> strategy, V3Links links, label_print::LabelFamily labelFamily);

    // Starts the administration login; registrations asked for meanwhile post after its end.
    void startLoginVirelAdmin();

    // The identity read's request lines: the host, then the URL (with the header set, without
    // the credential, for a family that logs it).
    void logIdentityRequest() const;

    // Reads one record and pushes it with `sink` while the bloc lives and its page has not left.
    template <class Record, class Self>
    QCoro::Task<> readInto(Self* bloc, V3DeviceClient::Read read, void (Self::*sink)(Record))
    {
        OwnerGuard<Self> self(bloc);
        auto request = m_client.read<Record>(std::move(read));
        const std::optional<Record> record = co_await request;
        if (self && record)
            (self.get()->*sink)(*record);
    }

private:
    QCoro::Task<> runCheckInternet();
    QCoro::Task<> runLogin();
    // Ends once no login of the bloc is under way (at once when none is), or when the bloc goes.
    // It touches the bloc only before its wait.
    QCoro::Task<> loginEnded();

    V3DeviceClient m_client;
    std::unique_ptr<V3FamilyStrategy> m_strategy;
    label_print::LabelFamily m_labelFamily;
    QList<Port> m_ports;
    bool m_loginFinished = true;
    QList<std::shared_ptr<DeferredResult<bool>>> m_loginWaiters;
};
