#include "bloc/htn/bloc_htn.h"

#include "bloc/htn/obel_presets.h"
#include "bloc/htn/sarn_sample.h"
#include "entity/v3/bootstrap.h"

namespace {

using KnownCheck = V3DeviceClient::KnownCheck;

// The Obel and Sarn check: a 200 is known only with the device's bootstrap record, whose key and
// first channel the key holder takes for this device while the page still shows it (a record for a
// device the page has moved on from changes nothing). A body that is not JSON counts as no answer;
// JSON of the wrong shape is the platform's fault and ends the registration. The check that
// follows a registration reports nothing: its failures go to the log only.
QCoro::Task<KnownCheck> bootstrapCheck(IotPlatform platform, QString deviceId, QString vCode, bool followUp)
{
    auto request = platform.getBootstrap(deviceId, vCode, platform.links().platformBaseUrl());
    const BootstrapAnswer answer = co_await request;
    if (!platform.ownerPresent())
        co_return answer.check; // the page left: its registration ends there
    if (answer.check.result != KnownCheck::Result::Known) {
        if (followUp && answer.check.result == KnownCheck::Result::Failed)
            debugLog(QStringLiteral("getBootstrap ") + answer.check.failure);
        co_return answer.check;
    }
    KnownCheck outcome;
    try {
        auto reading = large_reply::decoded(
            answer.body, [](const QByteArray& body) { return Bootstrap::fromJson(decodeJsonObject(body)); });
        const Bootstrap reply = co_await reading;
        if (!platform.ownerPresent())
            co_return KnownCheck::known();
        if (IotKeys* keys = platform.links().keys; keys && platform.showsDevice(deviceId))
            keys->takeBootstrap(deviceId, reply);
        co_return KnownCheck::known();
    } catch (const JsonFormatError& e) {
        outcome = KnownCheck::failed(e.message());
    } catch (const JsonTypeError& e) {
        outcome = KnownCheck::malformed(e.message());
    }
    if (followUp && platform.ownerPresent())
        debugLog(QStringLiteral("getBootstrap ") + outcome.failure);
    co_return outcome;
}

} // namespace

HtnStrategy::HtnStrategy(HtnEdition edition)
    : EncV3Strategy(std::nullopt)
    , m_edition(edition)
{
}

V3DeviceClient::FormWrite HtnStrategy::settingsForm(int txType, int sim) const
{
    return settingsWrite(txType, sim, QStringLiteral("change ethernet/esim success, waiting device reboot"));
}

V3DeviceClient::Registration HtnStrategy::registration(
    V3DeviceClient& client, const QString& deviceId, const QString& vCode)
{
    const IotPlatform platform = IotPlatform::of(client);
    if (m_edition == HtnEdition::Brask)
        return platform.registration(deviceId, vCode, platform.links().platformBaseUrl());
    V3DeviceClient::Registration registration;
    registration.showsOtherStatus = true;
    registration.alreadyKnown
        = [platform, deviceId, vCode] { return bootstrapCheck(platform, deviceId, vCode, false); };
    // Once created, the platform may know the device at once: its key is taken as soon as it does.
    registration.afterCreated
        = [platform, deviceId, vCode] { (void)bootstrapCheck(platform, deviceId, vCode, true); };
    return registration;
}

QCoro::Task<> HtnStrategy::sendShowAudio(V3DeviceClient& client, AudioShow show)
{
    switch (m_edition) {
    case HtnEdition::Brask:
        co_await EncV3Strategy::sendShowAudio(client, std::move(show));
        break;
    case HtnEdition::Obel:
        htn::sendNational(
            client, show.deviceId, national_payload::showAudio(show.url, show.duration, htn::sendTime()));
        break;
    case HtnEdition::Sarn:
        htn::sendNational(
            client, show.deviceId, national_payload::showOneZone(show.url, show.duration, htn::sendTime()));
        break;
    }
}

QCoro::Task<> HtnStrategy::sendShowFM(V3DeviceClient& client, FmShow show)
{
    switch (m_edition) {
    case HtnEdition::Brask:
        co_await EncV3Strategy::sendShowFM(client, std::move(show));
        break;
    case HtnEdition::Obel:
        htn::sendNational(
            client, show.deviceId, national_payload::showFm(show.frequencyMHz, htn::sendTime()));
        break;
    case HtnEdition::Sarn:
        debugLog(QStringLiteral("sendShowFM: the Sarn edition has no FM show"));
        break;
    }
}

namespace htn {

void sendNational(V3DeviceClient& client, const QString& deviceId, const national_payload::Command& command)
{
    (void)IotPlatform::of(client).sendMessage(
        IotCommand { deviceId, IotCode(command.code), command.time, command.payload, command.loggedPayload });
}

qint64 sendTime()
{
    return iot::readClock().now;
}

} // namespace htn

BlocHtnBrask::BlocHtnBrask(V3Links links)
    : BlocHtnSending(
        HtnEdition::Brask, "Run BlocHtnBrask", label_print::LabelFamily::HtnBrask, std::move(links))
{
}

BlocHtnObel::BlocHtnObel(V3Links links)
    : BlocHtnSending(HtnEdition::Obel, "Run BlocHtnObel", label_print::LabelFamily::HtnObel, std::move(links))
{
}

void BlocHtnObel::changeConnectionInfo(int preset)
{
    (void)obel_presets::changeConnectionInfo(client(), preset);
}

void BlocHtnObel::deleteShowAudio(const QString& deviceId)
{
    htn::sendNational(client(), deviceId, national_payload::deleteShowAudio(htn::sendTime()));
}

void BlocHtnObel::deleteShowFM(const QString& deviceId)
{
    htn::sendNational(client(), deviceId, national_payload::deleteShowFm(htn::sendTime()));
}

BlocHtnSarn::BlocHtnSarn(V3Links links)
    : BlocHtn(HtnEdition::Sarn, "Run BlocHtnSarn", label_print::LabelFamily::HtnSarn, std::move(links))
{
}

void BlocHtnSarn::sendShowThreeZone(const QString& deviceId)
{
    const std::optional<national_payload::SarnSample> sample = sarn_sample::configured();
    if (!sample) {
        sinkMessage(QString::fromLatin1(sarn_sample::kNotConfigured));
        return;
    }
    htn::sendNational(client(), deviceId, national_payload::showThreeZone(*sample, htn::sendTime()));
}

void BlocHtnSarn::deleteAll(const QString& deviceId)
{
    htn::sendNational(client(), deviceId, national_payload::deleteAll(htn::sendTime()));
}
