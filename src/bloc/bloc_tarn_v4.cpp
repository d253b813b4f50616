/*
 * Logs in to the cloud, loads the playlists and then opens the MQTT connection over which shows
 * are created and deleted. The chain starts at login(): runLogin() gets a token, getPlaylist()
 * uses it, and only a list with entries leads on to connectMqtt(). Both HTTP steps run through
 * fetch(), which reports most failures itself, so its callers simply stop when they get no value.
 * m_stopped is set by dispose() and disconnectMqtt(); from then on replies still under way are
 * dropped and connectMqtt() does nothing.
 */
#include "bloc/bloc_tarn_v4.h"

#include "entity/app_setting.h"
#include "entity/user_login.h"
#include "platform/debug_log.h"
#include "platform/deployment_config.h"
#include "platform/mqtt_client.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"
#include "utils/setting_record.h"

namespace {

const QString kJson = QStringLiteral("application/json");

// One value for the whole process, shared by all blocs. 0 means no override.
int& brokerPortOverride()
{
    static int port = 0;
    return port;
}

// The settings record as the login or the connect starts; the missing values when unreadable.
AppSetting currentSetting()
{
    // Returned as a copy and looked up again at each call, so the login and the later connect each
    // work with the record of their own moment.
    const AppSetting* stored = SettingRecord::instance().readable();
    return stored ? *stored : AppSetting::defaultRecord();
}

// For requests after the login; the login itself has no token yet and sends only the first two
// headers.
http::Headers cloudHeaders(const QString& token)
{
    return { { QStringLiteral("Accept"), kJson }, { QStringLiteral("Content-Type"), kJson },
        { QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*") },
        { QStringLiteral("Access-Control-Allow-Methods"),
            QStringLiteral("GET, POST, OPTIONS, PUT, PATCH, DELETE") },
        { QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token } };
}

// A plain function, so that its address fits the make parameter of fetch(). A reply of the wrong
// shape is handled in runLogin(), where the result is taken.
QString loginToken(const OrderedJson& reply)
{
    return jsonmodel::Codec<UserLogin>::read(reply).token;
}

} // namespace

BlocTarnV4::BlocTarnV4()
    : m_mqtt(DeviceMqttCallbacks {
                 [this] { sinkMessage(QStringLiteral("connected")); },
                 [this] { sinkMessage(QStringLiteral("disconnect")); },
                 // The link is down until the reconnection's connect says otherwise.
                 [this] { sinkMessage(QStringLiteral("disconnect")); },
                 {},
             },
        this)
{
    // A connect that fails gives the page the same "disconnect" text as a lost link; the reason
    // goes only to the log.
    m_mqtt.setConnectFailed([this](const QString& status) {
        sinkMessage(QStringLiteral("disconnect"));
        debugLog(QStringLiteral("client connection failed - disconnecting, status is ") + status);
    });
    debugLog(QStringLiteral("Run BlocTarnV4"));
}

void BlocTarnV4::dispose()
{
    // Set so that a reply arriving later is dropped in fetch() and does not reach the closed
    // stream.
    m_stopped = true;
    streamMessage().close();
}

// Takes effect at the next connect; 0 or a negative number brings back kBrokerPort.
void BlocTarnV4::setBrokerPortForTests(int port)
{
    brokerPortOverride() = port;
}

void BlocTarnV4::login()
{
    (void)runLogin();
}

// Runs one HTTP step up to the converted value. An empty result means the step is over, because it
// failed or the bloc is gone or stopped, and the caller just returns. Otherwise the Attempt holds
// either the value or the conversion error, which comes out at take().
template <class T>
QCoro::Task<std::optional<large_reply::Attempt<T>>> BlocTarnV4::fetch(
    QCoro::Task<http::Response> request, QString step, QString failureText, T (*make)(const OrderedJson&))
{
    OwnerGuard<BlocTarnV4> self(this);
    try {
        const http::Response response = co_await request;
        // The guard has to be asked first: if the bloc is gone, m_stopped must not be read.
        if (!self || m_stopped)
            co_return std::nullopt;
        if (response.statusCode != 200) {
            debugLog(step + QLatin1Char(' ') + QString::number(response.statusCode));
            sinkMessage(failureText);
            co_return std::nullopt;
        }
        // The lambda holds no this, so decoding does not depend on the bloc. decodeJson() stands
        // outside attempt(), so broken JSON ends in the catch below, while an error in make() is
        // kept for the caller.
        auto reading = large_reply::decoded(response.body, [make](const QByteArray& body) {
            const OrderedJson json = decodeJson(body);
            return large_reply::attempt([&json, make] { return make(json); });
        });
        large_reply::Attempt<T> made = co_await reading;
        // Asked again because decoding was a second suspension, during which the bloc may have
        // been stopped or destroyed.
        if (!self || m_stopped)
            co_return std::nullopt;
        co_return made;
    } catch (const http::HttpFailure& failure) {
        if (!self || m_stopped)
            co_return std::nullopt;
        debugLog(step + QStringLiteral(" failed: ") + failure.text());
    } catch (const JsonFormatError& error) {
        if (!self || m_stopped)
            co_return std::nullopt;
        debugLog(step + QStringLiteral(": ") + error.message());
    } catch (const std::exception& error) {
        // Uses only locals of the coroutine, so the guard need not be asked. Such errors are
        // logged without a message to the page.
        debugLog(step + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    // Reached from the first two handlers, which have just checked the guard; with no await in
    // between, the bloc still exists.
    sinkMessage(failureText);
    co_return std::nullopt;
}

QCoro::Task<> BlocTarnV4::runLogin()
{
    OwnerGuard<BlocTarnV4> self(this);
    debugLog(QStringLiteral("Run Loginpost"));
    const AppSetting setting = currentSetting();
    OrderedJson credentials = OrderedJson::object();
    // The user name is sent in lower case, so "Admin" logs in as "admin"; the password goes out
    // exactly as stored.
    credentials["username"] = setting.credential(Credential::CloudUser).toLower().toStdString();
    credentials["password"] = setting.credential(Credential::CloudPassword).toStdString();
    const QByteArray body = encodeJson(credentials);
    const http::Headers headers { { QStringLiteral("Accept"), kJson },
        { QStringLiteral("Content-Type"), kJson } };
    const http::HttpClient client = MyHttpOverrides::createHttpClient();

    // Named locals only around co_await: GCC 12 mishandles temporaries inside it.
    auto request = client.post(GlobalVariable::apiAuthToken(), headers, body);
    auto step = fetch<QString>(
        std::move(request), QStringLiteral("Loginpost"), QStringLiteral("get token error"), &loginToken);
    std::optional<large_reply::Attempt<QString>> reply = co_await step;
    if (!self || !reply)
        co_return;
    QString token;
    try {
        // take() throws here if the JSON was valid but is no login record. That case is only
        // logged, and the chain ends before the playlists.
        token = std::move(*reply).take();
    } catch (const JsonTypeError& error) {
        debugLog(QStringLiteral("Loginpost: the reply is no login: ") + error.message());
        co_return;
    }
    // Awaited, so the login task covers the whole chain up to the connect.
    auto playlists = getPlaylist(cloudHeaders(token));
    co_await playlists;
}

QCoro::Task<> BlocTarnV4::getPlaylist(http::Headers headers)
{
    OwnerGuard<BlocTarnV4> self(this);
    const http::HttpClient client = MyHttpOverrides::createHttpClient();
    auto request = client.get(GlobalVariable::apiGetPlaylist(), headers);
    auto step = fetch<QList<playlist::Playlist>>(std::move(request), QStringLiteral("getPlaylist"),
        QStringLiteral("playlist error"), &jsonmodel::Codec<QList<playlist::Playlist>>::read);
    std::optional<large_reply::Attempt<QList<playlist::Playlist>>> reply = co_await step;
    if (!self || !reply)
        co_return;
    QList<playlist::Playlist> playlists;
    try {
        // Two errors can surface here: an unreadable date is also reported to the page, a wrong
        // type is only logged.
        playlists = std::move(*reply).take();
    } catch (const JsonFormatError& error) {
        // A "CreatedAt" that does not parse.
        debugLog(QStringLiteral("getPlaylist: ") + error.message());
        sinkMessage(QStringLiteral("playlist error"));
        co_return;
    } catch (const JsonTypeError& error) {
        debugLog(QStringLiteral("getPlaylist: the reply is no playlist list: ") + error.message());
        co_return;
    }
    // An empty list ends the chain: the playlist stream gets no new value and no MQTT connection
    // is opened.
    if (playlists.isEmpty()) {
        sinkMessage(QStringLiteral("playlist empty"));
        co_return;
    }
    sinkPlaylist(playlists);
    connectMqtt();
}

void BlocTarnV4::connectMqtt()
{
    // A stop during the login must win, or the chain would open a connection after the page had
    // already disconnected.
    if (m_stopped)
        return;
    const AppSetting setting = currentSetting();
    // An override of 1884 is used as it is, while 0 falls back to kBrokerPort.
    const int port = brokerPortOverride() > 0 ? brokerPortOverride() : kBrokerPort;
    m_mqtt.connectToBroker({ deployment::cloudBrokerHost(), port,
        QStringLiteral("kevtool-") + GlobalVariable::uuid(), setting.credential(Credential::CloudBrokerUser),
        setting.credential(Credential::CloudBrokerPassword), {} });
}

// The flag is set as well as the link closed, since a login still running would otherwise connect
// again at its end.
void BlocTarnV4::disconnectMqtt()
{
    m_stopped = true;
    m_mqtt.disconnectFromBroker();
}

bool BlocTarnV4::testPlayShow(const QString& deviceId, const QString& files, const DateTime& now)
{
    return sendShow(deviceId, files, mqtt_device_command::ShowAction::CreateAndApprove, now);
}

// Differs from testPlayShow() only in the action, so it takes the same file list to remove what
// that call created.
bool BlocTarnV4::removeShow(const QString& deviceId, const QString& files, const DateTime& now)
{
    return sendShow(deviceId, files, mqtt_device_command::ShowAction::Delete, now);
}

bool BlocTarnV4::sendShow(const QString& deviceId, const QString& files,
    mqtt_device_command::ShowAction action, const DateTime& now)
{
    // An MqttError becomes false here, so the caller cannot tell it from a refused publish; the
    // log line makes the difference.
    try {
        return m_mqtt.publish(deviceId, mqtt_device_command::showList(deviceId, files, action, now));
    } catch (const MqttError& error) {
        debugLog(QStringLiteral("show command not sent: ") + error.text());
        return false;
    }
}
