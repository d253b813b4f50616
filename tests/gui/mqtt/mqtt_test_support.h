#pragma once

// Shared by the MQTT test client's suites: a store in a private HOME, profiles, and what the
// broker saw (its log) or what a plain libmosquitto client sends.

#include "bloc/bloc_mqtt.h"
#include "bloc/mqtt_profile_password.h"
#include "entity/json/json_model.h"
#include "fakes/mosquitto_fixture.h"
#include "platform/store.h"
#include "utils/global_variable.h"

#include <QFile>
#include <QRegularExpression>

#include <mosquitto.h>

namespace mqtt_test {

// As start-up opens them: the profiles' box keeps plain passwords out of its file.
inline void openBoxes()
{
    for (const char* name : { "hive-setting", "hive-mqtt", "hive-subscription" })
        store::openBox(QString::fromLatin1(name));
    mqtt_profile_password::keepPlainPasswordsOut(store::box(QStringLiteral("hive-mqtt")));
}

inline MqttClientInfo profile(const QString& name, const QString& clientId, quint16 port,
    const QString& user = {}, const QString& password = {}, bool tls = false)
{
    return MqttClientInfo { name, clientId, QStringLiteral("127.0.0.1"), port, user, password, tls, false };
}

// The stored JSON of one profile, as it lies in the box (password sealed).
inline OrderedJson storedJson(const QString& clientId)
{
    const auto text = GlobalVariable::boxMqttBroker()->get(clientId);
    return text ? decodeJsonObject(text->toUtf8()) : OrderedJson();
}

// The password member of one stored profile, exactly as it lies in the box.
inline QString storedPassword(const QString& clientId)
{
    const OrderedJson json = storedJson(clientId);
    return json.contains("Password") ? QString::fromStdString(json["Password"].get<std::string>())
                                     : QString();
}

inline QByteArray boxFile(const QString& name)
{
    QFile file(store::box(name)->dataPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The topics and levels of every SUBSCRIBE the broker received from `clientId`, in order:
// "topic (QoS n)".
inline QStringList subscriptions(const MosquittoFixture& broker, const QString& clientId)
{
    QStringList found;
    const QStringList lines = broker.log().split(QLatin1Char('\n'));
    bool inside = false;
    for (const QString& line : lines) {
        const QString text = line.section(QLatin1String(": "), 1);
        if (text.startsWith(QStringLiteral("Received SUBSCRIBE from "))) {
            inside = text == QStringLiteral("Received SUBSCRIBE from ") + clientId;
            continue;
        }
        if (inside && text.startsWith(QLatin1Char('\t')))
            found << text.mid(1);
        else
            inside = false;
    }
    return found;
}

// The broker's "New client connected ... as <id> (...)" lines for one client id.
inline QStringList connectLines(const MosquittoFixture& broker, const QString& clientId)
{
    QStringList found;
    for (const QString& line : broker.log().split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("New client connected"))
            && line.contains(QStringLiteral(" as ") + clientId + QStringLiteral(" (")))
            found << line;
    return found;
}

// Publishes raw bytes at QoS 1 from a client of our own, as a device on the broker would: the
// payloads in order in one session, until the broker has acknowledged them all.
inline bool publishRaw(quint16 port, const QByteArray& topic, const QList<QByteArray>& payloads)
{
    int acknowledged = 0;
    mosquitto* mosq = mosquitto_new(nullptr, true, &acknowledged);
    mosquitto_publish_callback_set(mosq, [](mosquitto*, void* count, int) { ++*static_cast<int*>(count); });
    bool ok = mosquitto_connect(mosq, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS;
    for (const QByteArray& payload : payloads)
        ok = ok
            && mosquitto_publish(
                   mosq, nullptr, topic.constData(), int(payload.size()), payload.constData(), 1, false)
                == MOSQ_ERR_SUCCESS;
    for (int i = 0; ok && acknowledged < payloads.size() && i < 500; ++i)
        mosquitto_loop(mosq, 20, 1);
    ok = ok && acknowledged == payloads.size();
    mosquitto_disconnect(mosq);
    mosquitto_loop(mosq, 20, 1);
    mosquitto_destroy(mosq);
    return ok;
}

inline bool publishRaw(quint16 port, const QByteArray& topic, const QByteArray& payload)
{
    return publishRaw(port, topic, QList<QByteArray> { payload });
}

// Connects a client of our own as `clientId` and returns once the broker has accepted it: by then
// the broker has taken in every connection opened before this one.
inline bool connectProbe(quint16 port, const QByteArray& clientId)
{
    int accepted = -1;
    mosquitto* mosq = mosquitto_new(clientId.constData(), true, &accepted);
    mosquitto_connect_callback_set(
        mosq, [](mosquitto*, void* result, int rc) { *static_cast<int*>(result) = rc; });
    bool ok = mosquitto_connect(mosq, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS;
    for (int i = 0; ok && accepted < 0 && i < 500; ++i)
        mosquitto_loop(mosq, 20, 1);
    ok = ok && accepted == 0;
    mosquitto_disconnect(mosq);
    mosquitto_loop(mosq, 20, 1);
    mosquitto_destroy(mosq);
    return ok;
}

} // namespace mqtt_test
