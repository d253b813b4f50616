#pragma once

// What the v4 suites share: the cloud broker (mosquitto with the password listener for
// "KEV_API" on the cloud port 18083, or a free port through the bloc's seam when 18083 is
// taken), a subscriber on "h2/d/#", and the cloud settings. Header-only.

#include "bloc/bloc_tarn_v4.h"
#include "entity/app_setting.h"
#include "fakes/fake_cloud.h"
#include "fakes/mosquitto_fixture.h"
#include "fakes/test_deployment.h"
#include "platform/mqtt_client.h"

#include <QTest>

#include <memory>

namespace v4_test {

inline const QString kCloudUser = QStringLiteral("Dorvik@X.test");
inline const QString kCloudPassword = QStringLiteral("pw-cloud");

inline std::unique_ptr<MosquittoFixture> startCloudBroker()
{
    auto broker = std::make_unique<MosquittoFixture>();
    if (!broker->setPasswordListener(QStringLiteral("KEV_API"), BlocTarnV4::kBrokerPort)
        || !broker->start()) {
        qWarning("cloud broker: %s", qPrintable(broker->errorString()));
        return nullptr;
    }
    BlocTarnV4::setBrokerPortForTests(
        broker->passwordPort() == BlocTarnV4::kBrokerPort ? 0 : broker->passwordPort());
    return broker;
}

// The cloud login and the broker password; the broker user is left missing ("KEV_API").
inline void setCloudCredentials(AppSetting& setting, const MosquittoFixture& broker)
{
    setting.setCredential(Credential::CloudUser, kCloudUser);
    setting.setCredential(Credential::CloudPassword, kCloudPassword);
    setting.setCredential(Credential::CloudBrokerPassword, broker.password());
}

// The fake cloud, and the deployment keys that point the tool at it and at the broker on 127.0.0.1.
struct CloudPeers {
    FakeCloud cloud;
    bool listening = cloud.listen();

    void pointAt(TestDeployment& deployment)
    {
        deployment.set(QStringLiteral("servers/api_base_url"), cloud.apiBaseUrl());
        deployment.set(QStringLiteral("servers/cloud_broker_host"), QStringLiteral("127.0.0.1"));
    }
};

// Records what reaches "h2/d/#" on the cloud broker.
struct Watcher {
    MqttClient client;
    QList<MqttMessage> messages;
    explicit Watcher(const MosquittoFixture& broker)
        : client(QStringLiteral("127.0.0.1"), broker.passwordPort(), QStringLiteral("watcher"))
    {
        QObject::connect(
            &client, &MqttClient::messageReceived, [this](const MqttMessage& m) { messages << m; });
        bool subscribed = false;
        QObject::connect(&client, &MqttClient::subscribed, [&subscribed] { subscribed = true; });
        (void)client.connectToBroker(broker.userName(), broker.password());
        QTRY_VERIFY(client.isConnected());
        client.subscribe(QStringLiteral("h2/d/#"), 1);
        QTRY_VERIFY(subscribed);
    }
};

// How many CONNECTs of the v4 client the broker saw.
inline int cloudConnects(const MosquittoFixture& broker)
{
    return int(broker.log().count(QStringLiteral(" as kevtool-")));
}

} // namespace v4_test
