#include "platform/log_mask.h"

#include <QtTest>

namespace {

// The URL rule's cases: a URL as configured, whether its query is masked, and its log form. With
// `inLine`, only the URLs written with "://" and without a blank, which a log line holds as they
// stand.
void urlCases(bool inLine)
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("maskQuery");
    QTest::addColumn<QString>("logged");
    const auto row = [inLine](const char* name, const char* url, bool maskQuery, const char* logged) {
        const QString text = QString::fromUtf8(url);
        if (!inLine || (text.contains(QStringLiteral("://")) && !text.contains(u' ')))
            QTest::newRow(name) << text << maskQuery << QString::fromUtf8(logged);
    };
    row("presigned, lower-case escapes",
        "https://store.test/b%2fk/v.mp4?X-Amz-Credential=AK%2f20240501%2fap&X-Amz-Signature=ab%7ecd", true,
        "https://store.test/b%2fk/v.mp4?********");
    row("plus, raw space, fragment", "http://127.0.0.1:9/a b.png?sig=a+b c&e=1#top", true,
        "http://127.0.0.1:9/a b.png?********");
    row("empty query", "https://h/p?", true, "https://h/p?********");
    row("no query", "https://h/p.mp4", true, "https://h/p.mp4");
    row("query kept", "https://h/p?a=1", false, "https://h/p?a=1");
    row("password", "icecast://source:pa%2fs@127.0.0.1:1724/x", false,
        "icecast://source:********@127.0.0.1:1724/x");
    row("password with @ and query", "https://u:p@w@h:8/p?s=1", true, "https://u:********@h:8/p?********");
    row("user without password", "icecast://source@h:1724/x", false, "icecast://source@h:1724/x");
    // Where a password might be, the mask errs towards masking: a path with ":" and "@" in it.
    row("@ in the path only", "https://h/a:b@c", false, "https://h/a:********@c");
    row("no authority", "mailto:a@b?subject=x", true, "mailto:a@b?********");
    row("no //, password", "icecast:source:pZw@host:1724/live", false,
        "icecast:source:********@host:1724/live");
    row("no //, password with @ and query", "icecast:so:p@w@h?s=1", true, "icecast:so:********@h?********");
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

} // namespace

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
    void masksUrlsAsConfigured_data() { urlCases(false); }
    void masksUrlsAsConfigured()
    {
        QFETCH(QString, url);
        QFETCH(bool, maskQuery);
        QFETCH(QString, logged);
        QCOMPARE(log_mask::maskedUrl(url, maskQuery), logged);
    }

    // The password of every URL in a line, wherever it stands; nothing else in the line, and
    // nothing a second time.
    void masksThePasswordsOfTheUrlsInALine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("logged");
        const auto row = [](const char* name, const char* line, const char* logged) {
            QTest::newRow(name) << QString::fromUtf8(line) << QString::fromUtf8(logged);
        };
        row("login mid-line", "http://admin:Dv9pass@127.0.0.2:40571/index.json - {Accept: */*}",
            "http://admin:********@127.0.0.2:40571/index.json - {Accept: */*}");
        row("two URLs", "from icecast://source:pw-1@h:1724/a to https://u:pw-2@h2/b.",
            "from icecast://source:********@h:1724/a to https://u:********@h2/b.");
        row("ended by a tab", "mqtt://u:pw@h:1883\tnext: a@b", "mqtt://u:********@h:1883\tnext: a@b");
        // A member's URL ends at its closing quote, not in the next member.
        // (No raw strings here: moc would read their "//" as a comment.)
        row("compact JSON, nothing to mask", "{\"a\":\"http://h:80/x\",\"b\":\"icecast://source@h2/y\"}",
            "{\"a\":\"http://h:80/x\",\"b\":\"icecast://source@h2/y\"}");
        row("compact JSON, second member", "{\"a\":\"http://h:80/x\",\"b\":\"icecast://source:pw@h2/y\"}",
            "{\"a\":\"http://h:80/x\",\"b\":\"icecast://source:********@h2/y\"}");
        row("escaped quote in the password", "{\"url\":\"http://u:p\\\"w@h/x\",\"by\":\"a@b\"}",
            "{\"url\":\"http://u:********@h/x\",\"by\":\"a@b\"}");
        row("JSON inside a JSON text",
            "[{\"vs\":\"{\\\"url\\\":\\\"http://h:8/a.mp3\\\",\\\"by\\\":\\\"a@b.c\\\"}\"}]",
            "[{\"vs\":\"{\\\"url\\\":\\\"http://h:8/a.mp3\\\",\\\"by\\\":\\\"a@b.c\\\"}\"}]");
        row("password in JSON inside a JSON text",
            "[{\"vs\":\"{\\\"stream_url\\\":\\\"icecast://source:p\\\\\\\"w@h:1724/m\\\",\\\"by\\\":"
            "\\\"a@b\\\"}\"}]",
            "[{\"vs\":\"{\\\"stream_url\\\":\\\"icecast://source:********@h:1724/m\\\",\\\"by\\\":"
            "\\\"a@b\\\"}\"}]");
        row("single quotes", "url='http://u:pw@h/x' by='me@h:1'", "url='http://u:********@h/x' by='me@h:1'");
        row("already masked", "http://admin:********@127.0.0.2:40571/index.json",
            "http://admin:********@127.0.0.2:40571/index.json");
        row("already masked, rest of a password", "icecast://source@********@h:1724/x",
            "icecast://source@********@h:1724/x");
        row("@ but no URL", "mail ops@radio.example: refused", "mail ops@radio.example: refused");
        row("@ in another word", "GET http://127.0.0.2:40571/index.json by ops@radio.example:25",
            "GET http://127.0.0.2:40571/index.json by ops@radio.example:25");
        row("no @", "http://127.0.0.2:40571/index.json", "http://127.0.0.2:40571/index.json");
        // A blank in a password: the login runs on to its "@"; a port before a blank ends the URL.
        row("blank in a password", "getDeviceInfo http://admin:my pw@10.0.0.30/index.json - {a: b@c}",
            "getDeviceInfo http://admin:********@10.0.0.30/index.json - {a: b@c}");
        row("blanks in a password, / in it", "http://admin:a/b c d@h/x 200", "http://admin:********@h/x 200");
        row("blank in a password in JSON", "{\"u\":\"icecast://source:p w@h:1724/m\",\"by\":\"a@b\"}",
            "{\"u\":\"icecast://source:********@h:1724/m\",\"by\":\"a@b\"}");
        row("a port, then a word with @", "connect http://h:8080 as ops@radio",
            "connect http://h:8080 as ops@radio");
        // No port before the "/": it may be one a password holds, so the mask errs towards masking.
        row("no port before a /, then a word with @", "GET http://u:x/y then a@b", "GET http://u:********@b");
        // Slashes escaped as some JSON writers escape them.
        row("escaped slashes in JSON", "{\"wanInfo\":\"icecast:\\/\\/source:Qsb7pw@10.1.2.3:1724\\/live\"}",
            "{\"wanInfo\":\"icecast:\\/\\/source:********@10.1.2.3:1724\\/live\"}");
        row("escaped slashes, nothing to mask", "{\"a\":\"http:\\/\\/h:80\\/x\",\"by\":\"a@b\"}",
            "{\"a\":\"http:\\/\\/h:80\\/x\",\"by\":\"a@b\"}");
        row("escaped slashes in free text", "wan icecast:\\/\\/source:Qsb7pw@10.1.2.3:1724\\/live ok",
            "wan icecast:\\/\\/source:********@10.1.2.3:1724\\/live ok");
        // No URL holds a raw double quote: it ends one that no quote stands before.
        row("a quote ends a URL in a text",
            "{\"status\":\"playing http://10.1.2.3:8000/live\",\"contact\":\"ops@radio.example\"}",
            "{\"status\":\"playing http://10.1.2.3:8000/live\",\"contact\":\"ops@radio.example\"}");
        row("a quote ends a login cut by a blank", "{\"note\":\"try http://u:a b\",\"by\":\"ops@radio\"}",
            "{\"note\":\"try http://u:a b\",\"by\":\"ops@radio\"}");
        row("a quote ends a URL in single quotes", "'http://h:80/x\" by a@b'", "'http://h:80/x\" by a@b'");
        row("a password before the quote", "{\"status\":\"playing http://u:pw@h/live\",\"by\":\"a@b\"}",
            "{\"status\":\"playing http://u:********@h/live\",\"by\":\"a@b\"}");
        // A quote inside the authority that only a password's text and its "@" follow is one a
        // password holds.
        row("a quote in a password", "GET http://admin:p\"w1@10.0.0.30/index.json",
            "GET http://admin:********@10.0.0.30/index.json");
        row("quotes of both kinds in a password",
            "tarnp_stream icecast://source:Pw\"7q'X@h.lan:1724/live 600",
            "tarnp_stream icecast://source:********@h.lan:1724/live 600");
        row("a quote after the host and port", "{\"a\":\"see http://h:8000\",\"b\":\"ops@x\"}",
            "{\"a\":\"see http://h:8000\",\"b\":\"ops@x\"}");
        // A separator without a scheme starts no URL and hides none after it.
        row("escaped separator without a scheme", "reply :\\/\\/icecast://source:ZZmark@h:1724/live",
            "reply :\\/\\/icecast://source:********@h:1724/live");
        row("separator without a scheme", "://icecast://u:ZZmark@host", "://icecast://u:********@host");
        // Long runs of what the rule reads: each is read once, and masked as a short one is.
        const auto longRow = [](const char* name, const QString& line, const QString& logged) {
            QTest::newRow(name) << line << logged;
        };
        QString nested;
        for (int depth = 0; depth < 300; ++depth)
            nested += QString(depth, u'\\') + QStringLiteral("\"a://h/");
        longRow("quoted URLs nested ever deeper, then a login",
            nested + QStringLiteral("\" then http://u:pw@h/x"),
            nested + QStringLiteral("\" then http://u:********@h/x"));
        longRow("separators over and over, then a login",
            QStringLiteral("a://").repeated(2000) + QStringLiteral("u:pw@h"),
            QStringLiteral("a://a:********@h"));
        longRow("separators with a blank after each login, then an @",
            QStringLiteral("x://u:a b ").repeated(2000) + QStringLiteral("@h"),
            QStringLiteral("x://u:a b ").repeated(1999) + QStringLiteral("x://u:********@h"));
        longRow("a run of colons", QStringLiteral("http://u") + QString(5000, u':') + QStringLiteral("@h/x"),
            QStringLiteral("http://u:********@h/x"));
        longRow("a run of @", QStringLiteral("http://u:p") + QString(5000, u'@') + QStringLiteral("h/x"),
            QStringLiteral("http://u:********@h/x"));
        longRow("a login with a blank after each character",
            QStringLiteral("GET http://u:a") + QStringLiteral(" b").repeated(5000)
                + QStringLiteral("@h/x 200"),
            QStringLiteral("GET http://u:********@h/x 200"));
        longRow("a quoted URL behind a run of backslashes",
            QString(5000, u'\\') + QStringLiteral("\"http://u:pw@h\" by a@b"),
            QString(5000, u'\\') + QStringLiteral("\"http://u:********@h\" by a@b"));
        longRow("a run of percent signs before a URL",
            QString(5000, u'%') + QStringLiteral("http://u:p%40w@h"),
            QString(5000, u'%') + QStringLiteral("http://u:********@h"));
    }
    void masksThePasswordsOfTheUrlsInALine()
    {
        QFETCH(QString, line);
        QFETCH(QString, logged);
        QCOMPARE(log_mask::withUrlPasswordsMasked(line), logged);
        QCOMPARE(log_mask::withUrlPasswordsMasked(logged), logged);
    }

    // Every URL of the table above that is written with "://" and without a blank reads in a
    // line as it reads alone (without its query masked).
    void masksUrlsInALineAsAlone_data() { urlCases(true); }
    void masksUrlsInALineAsAlone()
    {
        QFETCH(QString, url);
        const QString alone = log_mask::maskedUrl(url, false);
        QCOMPARE(log_mask::withUrlPasswordsMasked(QStringLiteral("GET ") + url + QStringLiteral(" - 200")),
            QStringLiteral("GET ") + alone + QStringLiteral(" - 200"));
        QCOMPARE(
            log_mask::withUrlPasswordsMasked(QStringLiteral("{\"url\":\"") + url + QStringLiteral("\"}")),
            QStringLiteral("{\"url\":\"") + alone + QStringLiteral("\"}"));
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
        // Deeper than any record: as it came (the writer's URL rule still masks the line), never
        // masked and written back through a recursion as deep as the text.
        const QByteArray deep = QByteArray(100000, '[') + "\"http://h/\"" + QByteArray(100000, ']');
        QTest::newRow("100,000 deep") << deep << QString::fromLatin1(deep);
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
