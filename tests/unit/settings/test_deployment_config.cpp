#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "platform/deployment_config.h"
#include "utils/global_variable.h"

#include <QFile>
#include <QtTest>

class TestDeploymentConfig : public QObject {
    Q_OBJECT
private slots:
    void defaultsHoldNoRealHost()
    {
        TestHome home;
        qunsetenv("TARN_CONFIG");
        QCOMPARE(deployment::configFilePath(), home.config() + QStringLiteral("/tarn-tool/deployment.ini"));
        for (const QString& url :
            { deployment::adminBaseUrl(), deployment::iotPlatformBaseUrl(), deployment::apiBaseUrl() }) {
            QVERIFY2(url.startsWith(QLatin1String("https://")), qPrintable(url));
            QVERIFY2(QUrl(url).host().endsWith(QLatin1String(".invalid")), qPrintable(url));
        }
        QVERIFY(deployment::apiBaseUrl().endsWith(QLatin1String("/api/v1")));
        QVERIFY(deployment::streambackHost().endsWith(QLatin1String(".invalid")));
        QVERIFY(deployment::cloudBrokerHost().endsWith(QLatin1String(".invalid")));
        QCOMPARE(deployment::requestTimeoutMs(), 30000);
    }

    void fileInConfigDirectoryIsRead()
    {
        TestHome home;
        qunsetenv("TARN_CONFIG");
        QFile file(deployment::configFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[servers]\nadmin_base_url=https://admin.example.test/\n");
        file.close();
        QCOMPARE(deployment::adminBaseUrl(), QStringLiteral("https://admin.example.test"));
    }

    void tarnConfigNamesAnotherFile()
    {
        TestHome home;
        TestDeployment deployment({ { "servers/admin_base_url", "http://127.0.0.1:1234//" },
            { "servers/iot_platform_base_url", "https://127.0.0.1:4443" },
            { "servers/api_base_url", "https://127.0.0.1:5443/api/v1" }, { "streamback/host", " 127.0.0.1 " },
            { "servers/cloud_broker_host", "127.0.0.1" }, { "http/timeout_ms", "1000" },
            { "later/list", "a,b" } });
        QCOMPARE(deployment::configFilePath(), deployment.path());
        QCOMPARE(deployment::adminBaseUrl(), QStringLiteral("http://127.0.0.1:1234"));
        QCOMPARE(deployment::iotPlatformBaseUrl(), QStringLiteral("https://127.0.0.1:4443"));
        QCOMPARE(deployment::streambackHost(), QStringLiteral("127.0.0.1"));
        QCOMPARE(deployment::cloudBrokerHost(), QStringLiteral("127.0.0.1"));
        QCOMPARE(deployment::requestTimeoutMs(), 1000);
        QCOMPARE(deployment::text(QStringLiteral("later/list"), QString()), QStringLiteral("a,b"));
        QCOMPARE(
            GlobalVariable::apiGetPlaylist(), QStringLiteral("https://127.0.0.1:5443/api/v1/playlist/list"));
        QCOMPARE(GlobalVariable::apiAuthToken(), QStringLiteral("https://127.0.0.1:5443/api/v1/token-auth"));

        // A changed file counts at once.
        deployment.set(QStringLiteral("http/timeout_ms"), QStringLiteral("2500"));
        QCOMPARE(deployment::requestTimeoutMs(), 2500);
        for (const char* bad : { "0", "-5", "fast", "1.5" }) {
            deployment.set(QStringLiteral("http/timeout_ms"), QString::fromLatin1(bad));
            QCOMPARE(deployment::requestTimeoutMs(), 30000);
        }
    }
};

QTEST_GUILESS_MAIN(TestDeploymentConfig)
#include "test_deployment_config.moc"
