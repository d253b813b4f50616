#include "platform/log_mask.h"

#include <QtTest>

class TestLogMask : public QObject {
    Q_OBJECT
private slots:
    void namesThatHoldSecrets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        for (const char* name :
            { "Password", "txtPassNew", "txtPassOld", "admin_password", "iotToken", "token", "Authorization",
                "txtThingKey", "thing_key", "API-KEY", "key", "apiKey", "clientSecret", "credential" })
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char* name : { "tester", "device_ip", "Username", "Host", "Content-Type", "monkey",
                 "keyType", "txtThingId", "author", "serverAddress", "url" })
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    void namesThatHoldSecrets()
    {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(log_mask::isSecretName(name), secret);
    }

    // Any depth, any value kind, empty or null too; the rest keeps its order.
    void leavesSecretsOutOfJsonAtEveryDepth()
    {
        const auto json = nlohmann::ordered_json::parse(R"({"tester":"dorvik","iotToken":"tok-1",
            "nested":[{"Password":"pw","Port":1883}],"admin":{"token":42},"emptyToken":"",
            "nullPassword":null,"model":"VIREL"})");
        QCOMPARE(QString::fromStdString(log_mask::withoutSecrets(json).dump()),
            QStringLiteral(R"({"tester":"dorvik","nested":[{"Port":1883}],"admin":{},"model":"VIREL"})"));
    }

    void leavesSecretPairsOut()
    {
        const QList<QPair<QString, QString>> headers { { QStringLiteral("Accept"), QStringLiteral("*/*") },
            { QStringLiteral("Authorization"), QStringLiteral("Basic YWRtaW46cHc=") },
            { QStringLiteral("txtThingKey"), QString() }, { QStringLiteral("slSim"), QStringLiteral("1") } };
        QCOMPARE(log_mask::pairsText(headers), QStringLiteral("{Accept: */*, slSim: 1}"));
    }
};

QTEST_GUILESS_MAIN(TestLogMask)
#include "test_log_mask.moc"
