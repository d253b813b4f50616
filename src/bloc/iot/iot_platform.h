#pragma once

#include "bloc/bloc_base.h"
#include "bloc/iot/iot_command.h"
#include "bloc/iot/iot_keys.h"
#include "bloc/iot/iot_shows.h"
#include "bloc/stream.h"
#include "bloc/v3_family/v3_device_client.h"
#include "bloc/v3_family/v3_family_strategy.h"
#include "entity/app_setting.h"
#include "entity/v3/record_create.h"
#include "platform/http_client.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// What the IoT-platform calls take from the process: the platform's base address, the HTTP
// client and the key holder. One value, so a test can point it at its fakes.
struct IotLinks {
    std::function<QString()> platformBaseUrl; // no trailing slash
    std::function<http::HttpClient()> httpClient;
    IotKeys* keys = nullptr;

    static IotLinks process();
};

// The bootstrap check's answer: known (200), not known (another status), or failed with a text
// (no base address, an id that cannot be one path segment, no answer). The editions read the
// body of a 200.
struct BootstrapAnswer {
    V3DeviceClient::KnownCheck check;
    QByteArray body;
};

// The operations of a page bloc that go to the operator's IoT platform: the command sender
// with its one reply handler, the writers of the test shows, streamback and bulletins, and the
// bootstrap check. Cheap to copy; it lives as long as a call needs it, and after every wait it
// touches nothing once its owner (the bloc) has gone or its page has left. Texts go to the owner's
// message stream.
class IotPlatform {
public:
    IotPlatform(QObject* owner, Stream<QString>& message, IotLinks links = IotLinks::process());
    // On the bloc of a v3-family client, for a family strategy.
    static IotPlatform of(V3DeviceClient& client, IotLinks links = IotLinks::process());

    // Posts the command to the platform's message endpoint of its device's channel, with that
    // device's thing key; "success" for 202, "fail " + body + " " + status for another status (made
    // off the window thread for a body over 64 KiB),
    // "fail " + reason + "}" for a failed request. A device without its own key and channel gets
    // "fail thingKey, channel empty" and nothing is sent. The log shows the command's log text
    // (its secrets masked), then the URL. The setting `server` plays no part.
    QCoro::Task<> sendMessage(IotCommand command);
    // The text of a reply of the message endpoint.
    static QString replyText(int status, const QByteArray& body);

    // The writers: each hands its command(s) to sendMessage and returns without waiting. A show
    // with action 4 also stops the streamback. The streamback URL goes as given (the Icecast
    // source password in it); its password never reaches the log.
    void sendShowInfo(const V3FamilyStrategy::AudioShow& show, const iot::ClockReading& clock);
    void sendShowFM(const V3FamilyStrategy::FmShow& show, const iot::ClockReading& clock);
    void streamBack(const V3FamilyStrategy::Streamback& streamback);
    // The bulletin, also written to the standard output.
    void createRecord(const RecordCreate& record, const QString& deviceId);

    // GET baseUrl + "/things/bootstrap/" + the id as one percent-encoded segment, "Authorization"
    // the verification code alone. No base address (no settings record) fails.
    QCoro::Task<BootstrapAnswer> getBootstrap(
        QString deviceId, QString vCode, std::optional<QString> baseUrl);
    // Where the encoder's check goes: the platform with `server` 0, else `serverAddress`; none
    // without a settings record.
    std::optional<QString> bootstrapBaseUrl(const std::optional<AppSetting>& setting) const;
    // The registration with its pre-check on the bootstrap check; a status other than 201 is
    // shown.
    V3DeviceClient::Registration registration(
        const QString& deviceId, const QString& vCode, std::optional<QString> baseUrl) const;

    const IotLinks& links() const { return m_links; }
    // Whether a reply about `deviceId` may still change something: the owner is there, its page
    // has not left, and it shows that device (V3DeviceClient::showDevice), or has shown none yet.
    bool showsDevice(const QString& deviceId) const;
    // Whether the owner is there and its page has not left.
    bool ownerPresent() const { return bool(m_owner); }

private:
    OwnerGuard<QObject> m_owner;
    std::shared_ptr<const QString> m_shown; // the client's, when made of one
    Stream<QString>* m_message;
    IotLinks m_links;
};
