#pragma once

// A client on the test's broker that records every device command reaching "h2/d/#".
// Header-only; the constructor returns once the subscription is acknowledged.

#include "platform/mqtt_client.h"

#include <QList>
#include <QTest>

struct MqttWatcher {
    MqttClient client;
    QList<MqttMessage> messages;

    explicit MqttWatcher(quint16 port)
        : client(QStringLiteral("127.0.0.1"), port, QStringLiteral("watcher"))
    {
        QObject::connect(
            &client, &MqttClient::messageReceived, [this](const MqttMessage& m) { messages << m; });
        bool subscribed = false;
        QObject::connect(&client, &MqttClient::subscribed, [&subscribed] { subscribed = true; });
        (void)client.connectToBroker();
        QTRY_VERIFY(client.isConnected());
        client.subscribe(QStringLiteral("h2/d/#"), 1);
        QTRY_VERIFY(subscribed);
    }
};
