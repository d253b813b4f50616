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

    // A URL's log form is cut from the text as configured: no escape is rewritten, so what is
    // kept reads as it was written, and nothing after "?" survives in any form.
    void masksUrlsAsConfigured_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("maskQuery");
        QTest::addColumn<QString>("logged");
        const auto row = [](const char* name, const char* url, bool maskQuery, const char* logged) {
            QTest::newRow(name) << QString::fromUtf8(url) << maskQuery << QString::fromUtf8(logged);
        };
        row("presigned, lower-case escapes",
            "https://store.test/b%2fk/v.mp4?X-Amz-Credential=AK%2f20240501%2fap&X-Amz-Signature=ab%7ecd",
            true, "https://store.test/b%2fk/v.mp4?********");
        row("plus, raw space, fragment", "http://127.0.0.1:9/a b.png?sig=a+b c&e=1#top", true,
            "http://127.0.0.1:9/a b.png?********");
        row("empty query", "https://h/p?", true, "https://h/p?********");
        row("no query", "https://h/p.mp4", true, "https://h/p.mp4");
        row("query kept", "https://h/p?a=1", false, "https://h/p?a=1");
        row("password", "icecast://source:pa%2fs@127.0.0.1:1724/x", false,
            "icecast://source:********@127.0.0.1:1724/x");
        row("password with @ and query", "https://u:p@w@h:8/p?s=1", true,
            "https://u:********@h:8/p?********");
        row("user without password", "icecast://source@h:1724/x", false, "icecast://source@h:1724/x");
        // Where a password might be, the mask errs towards masking: a path with ":" and "@" in it.
        row("@ in the path only", "https://h/a:b@c", false, "https://h/a:********@c");
        row("no authority", "mailto:a@b?subject=x", true, "mailto:a@b?********");
        row("no //, password", "icecast:source:pZw@host:1724/live", false,
            "icecast:source:********@host:1724/live");
        row("no //, password with @ and query", "icecast:so:p@w@h?s=1", true,
            "icecast:so:********@h?********");
        row("no //, no password", "icecast:source@host:1724", false, "icecast:source@host:1724");
        row("no scheme at all", "source@host", false, "source@host");
        // A login typed without "//": no well-known scheme before the first ":", so it starts the
        // password.
        row("no //, device login", "admin:pw@127.0.0.1", false, "admin:********@127.0.0.1");
        row("no //, broker login with port", "u:pw@broker.lan:1883", false, "u:********@broker.lan:1883");
        row("no //, source login with path", "source:pw@h.lan:1724/x", false, "source:********@h.lan:1724/x");
        row("no //, upper-case scheme, no password", "ICECAST:source@host:1724", false,
            "ICECAST:source@host:1724");
        row("no //, login and query", "admin:pw@h?t=1", true, "admin:********@h?********");
        // What an older version kept of a password cut short by a "/", "?" or "#": from the
        // first "@" on.
        row("rest of a password after /", "icecast://source@ss/word@127.0.0.20:1724/dorvik_test", false,
            "icecast://source@********@127.0.0.20:1724/dorvik_test");
        row("rest of a password after ?", "icecast://source@ss?word@h:1724/x", false,
            "icecast://source@********@h:1724/x");
        row("rest of a password after #", "icecast://source@ss#word@h:1724/x", false,
            "icecast://source@********@h:1724/x");
        row("rest with a colon after /", "icecast://source@ss:12/word@h:1724/x", false,
            "icecast://source@********@h:1724/x");
        row("@ in the user name, nothing cut", "icecast://me@mail.example:pw@h:1724/x", false,
            "icecast://me@mail.example:********@h:1724/x");
    }
    void masksUrlsAsConfigured()
    {
        QFETCH(QString, url);
        QFETCH(bool, maskQuery);
        QFETCH(QString, logged);
        QCOMPARE(log_mask::maskedUrl(url, maskQuery), logged);
    }

    // A reply body keeps its bytes unless a URL in it holds a password; then every text of the
    // JSON, at any depth, is masked as a URL.
    void bodiesMaskTheirUrls_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        QTest::newRow("nothing to mask, spacing kept")
            << QByteArray("{ \"url\": \"https://h/a.mp3\", \"created\": \"2024-05-06T07:08:09\" }")
            << QStringLiteral("{ \"url\": \"https://h/a.mp3\", \"created\": \"2024-05-06T07:08:09\" }");
        QTest::newRow("password in a nested URL")
            << QByteArray("{\"total\":1,\"items\":[{\"url\":\"http://u:pw-x@h:8/m\",\"name\":\"a\"}]}")
            << QStringLiteral(
                   "{\"total\":1,\"items\":[{\"url\":\"http://u:********@h:8/m\",\"name\":\"a\"}]}");
        QTest::newRow("URL without //")
            << QByteArray("[\"icecast:source:pw-x@h\"]") << QStringLiteral("[\"icecast:source:********@h\"]");
        QTest::newRow("not JSON") << QByteArray("503 x") << QStringLiteral("503 x");
    }
    void bodiesMaskTheirUrls()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        QCOMPARE(log_mask::bodyWithUrlsMasked(body), logged);
    }
};

QTEST_GUILESS_MAIN(TestLogMask)
#include "test_log_mask.moc"
