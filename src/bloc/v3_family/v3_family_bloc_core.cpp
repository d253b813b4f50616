/*
 * Starts a v3-family page's reads, writes, registration, test shows and label job, and feeds their
 * results to the streams. The record reads go through readInto, which asks the client and hands a
 * decoded record to a sink while the bloc is still there. The port operations share m_ports, and
 * work that differs by family is passed to m_strategy. Login and registration meet in
 * m_loginFinished and m_loginWaiters: a registration's POST waits on a DeferredResult that
 * runLogin or the destructor completes.
 */
#include "bloc/v3_family/v3_family_bloc_core.h"

#include "bloc/print/label_printer.h"
#include "platform/debug_log.h"
#include "platform/log_mask.h"
#include "platform/process_runner.h"

#include <QUrl>

V3FamilyBlocCore::V3FamilyBlocCore(
    std::unique_ptr<V3FamilyStrategy> strategy, V3Links links, label_print::LabelFamily labelFamily)
    : m_client(this, streamMessage(), std::move(links))
    , m_strategy(std::move(strategy))
    , m_labelFamily(labelFamily)
{
}

V3FamilyBlocCore::~V3FamilyBlocCore()
{
    // A registration still waiting for the login resumes, finds the bloc gone and ends.
    for (const auto& waiter : std::exchange(m_loginWaiters, {}))
        waiter->complete();
}

void V3FamilyBlocCore::dispose()
{
    streamMessage().close();
    streamMqttStatus().close();
}

void V3FamilyBlocCore::getDeviceStatus()
{
    (void)readInto(this, { QStringLiteral("/status.json"), QStringLiteral("getDeviceStatus"), true },
        &V3FamilyBlocCore::sinkDeviceStatus);
}

void V3FamilyBlocCore::getDeviceAbout()
{
    (void)readInto(this, { QStringLiteral("/about.json"), QStringLiteral("getDeviceAbout") },
        &V3FamilyBlocCore::sinkDeviceAbout);
}

void V3FamilyBlocCore::getGsm()
{
    (void)readInto(this, { QStringLiteral("/gsm.json"), QString() }, &V3FamilyBlocCore::sinkDeviceGsm);
}

void V3FamilyBlocCore::getDeviceSettings()
{
    (void)readInto(this, { QStringLiteral("/settings.json"), QStringLiteral("getDeviceSettings") },
        &V3FamilyBlocCore::sinkDeviceSettings);
}

void V3FamilyBlocCore::getDeviceClassD()
{
    (void)readInto(this, { QStringLiteral("/classd.json"), QStringLiteral("getDeviceClassD") },
        &V3FamilyBlocCore::sinkDeviceClassD);
}

void V3FamilyBlocCore::checkInternet()
{
    (void)runCheckInternet();
}

void V3FamilyBlocCore::getIoct()
{
    (void)m_client.refreshPorts(m_ports, [this](const QList<Port>& ports) { sinkIoct(ports); });
}

// Works on the same m_ports that getIoct fills. Before the first getIoct reply the list is empty,
// so a successful switch matches no address and pushes an empty list.
void V3FamilyBlocCore::ioctControl(int address, int command)
{
    (void)m_client.switchPort(
        m_ports, address, command, [this](const QList<Port>& ports) { sinkIoct(ports); });
}

void V3FamilyBlocCore::changeSettings(int txType, int sim)
{
    (void)m_client.writeForm(m_strategy->settingsForm(txType, sim));
}

void V3FamilyBlocCore::classDCfgMonitorChannel(int channel)
{
    (void)m_client.classDCfgMonitorChannel(channel);
}

void V3FamilyBlocCore::setDeviceAdminSetTime()
{
    (void)m_client.setDeviceAdminSetTime();
}

void V3FamilyBlocCore::addThing(const QString& deviceId, const QString& vCode)
{
    // beforePost is set after the strategy has built its value, so the login wait replaces
    // whatever the family put there. A family that keeps the default, empty registration gets just
    // this wait.
    V3DeviceClient::Registration registration = m_strategy->registration(m_client, deviceId, vCode);
    // Called by the client while the bloc is there; the wait itself touches the bloc no more.
    registration.beforePost = [this] { return loginEnded(); };
    (void)m_client.addThing(deviceId, std::move(registration));
}

void V3FamilyBlocCore::sendShowAudio(V3FamilyStrategy::AudioShow show)
{
    (void)m_strategy->sendShowAudio(m_client, std::move(show));
}

void V3FamilyBlocCore::sendShowFM(V3FamilyStrategy::FmShow show)
{
    (void)m_strategy->sendShowFM(m_client, std::move(show));
}

void V3FamilyBlocCore::streamBack(V3FamilyStrategy::Streamback streamback)
{
    (void)m_strategy->streamBack(m_client, std::move(streamback));
}

// Not a coroutine itself: it hands back printLabel's task, so the caller decides whether to await
// it.
QCoro::Task<> V3FamilyBlocCore::printInformation(QString deviceId, QString vCode, QString imsi,
    QString printUrl, QString deviceAddress, QString model, int count)
{
    label_print::PrintReporter reporter { this, [this](const QString& text) { sinkMessage(text); } };
    label_print::LabelRequest request { deviceId, vCode, imsi, deviceAddress, model, {}, {} };
    return label_print::printLabel(std::move(reporter), m_labelFamily, std::move(request), printUrl, count);
}

void V3FamilyBlocCore::runProcessCli(const QString& url)
{
    startProcessCli(url);
}

void V3FamilyBlocCore::startLoginVirelAdmin()
{
    (void)runLogin();
}

void V3FamilyBlocCore::logIdentityRequest() const
{
    const QString url = m_client.deviceUrl(QStringLiteral("/index.json"));
    debugLog(QUrl(url).host());
    // With the strategy's default of false the log gets the host and then the bare URL; with true
    // the second line carries the URL and the headers together.
    if (!m_strategy->logsIdentityHeaders()) {
        debugLog(url);
        return;
    }
    debugLog(url + QStringLiteral(" - ") + log_mask::pairsText(m_client.links().deviceReadHeaders()));
}

QCoro::Task<> V3FamilyBlocCore::runCheckInternet()
{
    // Taken before the wait, because the bloc can be destroyed while the request is out and the
    // sink below is a member call.
    OwnerGuard<V3FamilyBlocCore> self(this);
    auto request = m_client.checkInternet();
    // The test below is for presence, not for the bool: a result of false is pushed, an empty
    // optional is not.
    const std::optional<bool> online = co_await request;
    if (self && online)
        sinkInternet(*online);
}

QCoro::Task<> V3FamilyBlocCore::runLogin()
{
    OwnerGuard<V3FamilyBlocCore> self(this);
    // Lowered before the login starts, so a registration that reaches loginEnded() from here on
    // queues instead of posting.
    m_loginFinished = false;
    // The sink carries its own copy of the guard, as the login may report after the bloc is gone;
    // such texts are dropped.
    auto sink = [self](const QString& text) {
        if (self)
            self->sinkMessage(text);
    };
    // A login that throws must still reach the code below, or the queued registrations would hang
    // until the bloc is destroyed.
    try {
        auto login = m_client.links().loginVirelAdmin(sink);
        co_await login;
    } catch (const std::exception& e) {
        debugLog(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Raised before the waiters complete, so resumed code that calls loginEnded() again passes at
    // once instead of queueing with no login left to release it.
    m_loginFinished = true;
    for (const auto& waiter : std::exchange(m_loginWaiters, {}))
        waiter->complete();
}

QCoro::Task<> V3FamilyBlocCore::loginEnded()
{
    if (m_loginFinished)
        co_return;
    // The coroutine frame keeps its own reference, so the waiter outlives the list that the
    // destructor empties.
    auto waiter = std::make_shared<DeferredResult<bool>>();
    m_loginWaiters.append(waiter);
    DeferredResult<bool>::Awaiter ended { waiter };
    co_await ended;
}
