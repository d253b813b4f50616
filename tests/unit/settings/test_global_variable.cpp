#include "entity/app_setting.h"
#include "fakes/await_task.h"
#include "fakes/fake_http_server.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "platform/store.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

void storeCredentials(const std::optional<QString>& user, const std::optional<QString>& password)
{
    AppSetting setting = AppSetting::defaultRecord();
    if (user)
        setting.setCredential(Credential::DeviceWebUser, *user);
    if (password)
        setting.setCredential(Credential::DeviceWebPassword, *password);
    app_setting::save(setting);
}

} // namespace

class TestGlobalVariable : public QObject {
    Q_OBJECT
private slots:
    void basicCredentialForms()
    {
        TestHome home;
        TestStore store;
        QCOMPARE(
            GlobalVariable::deviceBasicCredential(), QStringLiteral("YWRtaW46")); // nothing stored: "admin:"
        app_setting::saveDefault();
        QCOMPARE(GlobalVariable::deviceBasicCredential(), QStringLiteral("YWRtaW46"));
        storeCredentials(QStringLiteral("u"), QStringLiteral("p"));
        QCOMPARE(GlobalVariable::deviceBasicCredential(), QStringLiteral("dTpw"));
        storeCredentials(QStringLiteral("u"), QString());
        QCOMPARE(GlobalVariable::deviceBasicCredential(), QStringLiteral("dTo="));
        storeCredentials(std::nullopt, QStringLiteral("mật"));
        QCOMPARE(
            GlobalVariable::deviceBasicCredential(), QString::fromLatin1(QByteArray("admin:mật").toBase64()));
        // An unreadable record: the missing values, not a crash.
        store::box("hive-setting")->put("hive-setting", "{\"tester\":1}");
        QCOMPARE(GlobalVariable::deviceBasicCredential(), QStringLiteral("YWRtaW46"));
    }

    void headerSetsAreExact()
    {
        TestHome home;
        TestStore store;
        storeCredentials(QStringLiteral("u"), QStringLiteral("p"));
        const http::Headers reads { { "Accept", "application/json" }, { "Content-Type", "application/json" },
            { "Access-Control-Allow-Origin", "*" },
            { "Access-Control-Allow-Methods", "GET, POST, OPTIONS, PUT, PATCH, DELETE" },
            { "Authorization", "Basic dTpw" } };
        QCOMPARE(GlobalVariable::httpHeaders(), reads);
        http::Headers writes = reads;
        writes[1].second = QStringLiteral("application/x-www-form-urlencoded");
        QCOMPARE(GlobalVariable::httpHeadersPost(), writes);
    }

    void changedPasswordReachesTheNextRequest()
    {
        TestHome home;
        TestStore store;
        FakeHttpServer device;
        QVERIFY(device.listen());
        device.route("GET", "/index.json", FakeHttpReply::json(200, "{}"));
        device.route("POST", "/settings.htm", FakeHttpReply::text(200, "ok"));
        const auto client = MyHttpOverrides::createHttpClient();

        storeCredentials(QStringLiteral("u"), QStringLiteral("p"));
        test_support::awaitTask(client.get(device.baseUrl() + "/index.json", GlobalVariable::httpHeaders()));
        QCOMPARE(device.lastRequest().header("Authorization"), QByteArray("Basic dTpw"));

        storeCredentials(QStringLiteral("u"), QStringLiteral("q")); // what the settings dialog's OK does
        test_support::awaitTask(client.get(device.baseUrl() + "/index.json", GlobalVariable::httpHeaders()));
        QCOMPARE(device.lastRequest().header("Authorization"), QByteArray("Basic dTpx"));
        test_support::awaitTask(client.post(
            device.baseUrl() + "/settings.htm", GlobalVariable::httpHeadersPost(), QByteArray("a=1")));
        QCOMPARE(device.lastRequest().header("Authorization"), QByteArray("Basic dTpx"));
        QCOMPARE(device.lastRequest().header("Content-Type"),
            QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    }

    void boxesAreTheOpenStoreBoxes()
    {
        TestHome home;
        TestStore store;
        QCOMPARE(GlobalVariable::boxSetting()->name(), QStringLiteral("hive-setting"));
        QCOMPARE(GlobalVariable::boxMqttBroker()->name(), QStringLiteral("hive-mqtt"));
        QCOMPARE(GlobalVariable::boxMqttSubs()->name(), QStringLiteral("hive-subscription"));
    }

    void uuidIsOneV4PerRun()
    {
        const QString id = GlobalVariable::uuid();
        QCOMPARE(GlobalVariable::uuid(), id);
        static const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(v4.match(id).hasMatch(), qPrintable(id));
    }
};

QTEST_GUILESS_MAIN(TestGlobalVariable)
#include "test_global_variable.moc"
