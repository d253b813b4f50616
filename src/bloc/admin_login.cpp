/*
 * Logs in to the administration server with the stored credentials and keeps the token it gets for
 * later requests. The coroutine reads the settings record, posts the credentials and has
 * large_reply::decoded turn the reply body into either a failure text or a token. The shared
 * header set in GlobalVariable is replaced in the last step alone, so a login that fails earlier
 * leaves the previous set in place. Some failures reach the technician through the sink, others go
 * to the log alone.
 */
#include "bloc/admin_login.h"

#include "bloc/large_reply.h"
#include "platform/debug_log.h"
#include "platform/deployment_config.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"
#include "utils/setting_record.h"

namespace admin_login {

namespace {

const QString kJson = QStringLiteral("application/json");
const QString kAllowMethods = QStringLiteral("GET, POST, OPTIONS, PUT, PATCH, DELETE");

const http::Headers& loginHeaders()
{
    // Built on the first call and shared by later ones, since nothing in it changes from login to
    // login. It holds no Authorization, as there is no token yet.
    static const http::Headers headers {
        { QStringLiteral("Accept"), kJson },
        { QStringLiteral("Content-Type"), kJson },
        { QStringLiteral("Access-Control-Allow-Credentials"), QStringLiteral("false") },
        { QStringLiteral("Access-Control-Allow-Headers"),
            QStringLiteral(
                "Origin,Content-Type,X-Amz-Date,Authorization,X-Api-Key,X-Amz-Security-Token,locale") },
        { QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*") },
        { QStringLiteral("Access-Control-Allow-Methods"), kAllowMethods },
    };
    return headers;
}

http::Headers tokenHeaders(const QString& token)
{
    return { { QStringLiteral("Accept"), kJson }, { QStringLiteral("Content-Type"), kJson },
        { QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*") },
        { QStringLiteral("Access-Control-Allow-Methods"), kAllowMethods },
        { QStringLiteral("Authorization"), token } };
}

} // namespace

QCoro::Task<> loginVirelAdmin(MessageSink sinkMessage)
{
    const AppSetting* stored = SettingRecord::instance().readable();
    // With no readable record there are no credentials, so nothing is posted; the sink is not
    // told.
    if (!stored) {
        debugLog(QStringLiteral("loginVirelAdmin: settings record unreadable"));
        co_return;
    }

    OrderedJson credentials = OrderedJson::object();
    credentials["username"] = stored->credential(Credential::AdminUser).toStdString();
    credentials["password"] = stored->credential(Credential::AdminPassword).toStdString();
    const QByteArray body = encodeJson(credentials);
    const QString url = deployment::adminBaseUrl() + QStringLiteral("/admin/login");
    const http::HttpClient client = MyHttpOverrides::createHttpClient();

    try {
        // Named locals only around co_await: GCC 12 mishandles temporaries inside it.
        auto request = client.post(url, loginHeaders(), body);
        const http::Response response = co_await request;
        debugLog(QString::number(response.statusCode));
        if (response.statusCode != 200) {
            // The status is copied into the lambda, which then needs nothing from this frame but
            // the reply it is given. A 401 with the body "denied" shows "fail denied 401".
            auto making = large_reply::decoded(
                response.body, [status = response.statusCode](const QByteArray& reply) -> QString {
                    return QStringLiteral("fail ") + QString::fromUtf8(reply) + QLatin1Char(' ')
                        + QString::number(status);
                });
            const QString text = co_await making;
            sinkMessage(text);
            co_return;
        }
        // The token, or none when the reply holds no text "token".
        auto reading = large_reply::decoded(response.body, [](const QByteArray& reply) {
            const OrderedJson json = decodeJson(reply);
            // An array, a number or null has no keys to look up, so such a reply gives no token
            // instead of an error. {"token":"abc"} gives abc, while {"token":5} and {} give none.
            const auto token = json.is_object() ? json.find("token") : json.end();
            return json.is_object() && token != json.end() && token->is_string()
                ? std::optional<QString>(QString::fromStdString(token->get<std::string>()))
                : std::nullopt;
        });
        const std::optional<QString> token = co_await reading;
        if (!token) {
            debugLog(QStringLiteral("loginVirelAdmin: the reply holds no text token"));
            co_return;
        }
        // An empty string is still a text token and gets here too.
        GlobalVariable::setHttpHeadersVirelAdmin(tokenHeaders(*token));
    } catch (const http::HttpFailure& failure) {
        sinkMessage(QStringLiteral("fail ") + failure.text());
    } catch (const JsonFormatError& error) {
        sinkMessage(QStringLiteral("fail ") + error.message());
    } catch (const std::exception& error) {
        // Whatever else is thrown, such as std::bad_alloc, ends here, so the awaiting bloc sees a
        // login that finished normally.
        debugLog(QStringLiteral("loginVirelAdmin: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace admin_login
