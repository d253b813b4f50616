// Header names and values that would break the request line up on the wire: refused before
// anything is sent, with the header named and its value kept out of the log.

#include "entity/json/json_model.h"
#include "entity/v3/v3_info.h"
#include "fakes/await_task.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_v3_device.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "platform/http_client.h"
#include "utils/my_http_overrides.h"

#include <QtTest>

namespace {

// The refusal's text, or a null text when the request went out and was answered.
QString refusalOf(const QString& url, const http::Headers& headers)
{
    try {
        test_support::awaitTask(MyHttpOverrides::createHttpClient().get(url, headers));
    } catch (const http::HeaderRefused& refused) {
        return refused.text();
    }
    return QString();
}

} // namespace

class TestHttpHeaders : public QObject {
    Q_OBJECT
private slots:
    // A verification code as a device reports it, on its way into an "Authorization" header.
    void deviceTextWithALineBreakIsNeverSent()
    {
        TestHome home;
        FakeHttpServer platform;
        QVERIFY(platform.listen());
        platform.route("GET", "/things/bootstrap/V3TEST0001", FakeHttpReply::json(200, "{}"));
        QByteArray reply = FakeV3Device::sampleInfo();
        reply.replace(R"("vCode":"123456")", R"("vCode":"123456\r\nX-Injected: yes")");
        const V3Info info = V3Info::fromJson(decodeJsonObject(reply));
        QCOMPARE(info.vCode, QStringLiteral("123456\r\nX-Injected: yes"));

        DebugLogCapture log;
        const QString refused
            = refusalOf(platform.baseUrl() + QStringLiteral("/things/bootstrap/") + info.tarnId,
                { { QStringLiteral("Accept"), QStringLiteral("application/json") },
                    { QStringLiteral("Authorization"), info.vCode } });
        QCOMPARE(refused,
            QStringLiteral(
                "The header \"Authorization\" holds a control character; the request was not sent"));
        QTest::qWait(100); // anything sent would have arrived by now
        QCOMPARE(platform.requestCount(), 0);
        QVERIFY(log.anyContains(QStringLiteral("\"Authorization\" holds a control character")));
        QVERIFY(!log.anyContains(QStringLiteral("123456")));
        QVERIFY(!log.anyContains(QStringLiteral("X-Injected")));
    }

    void controlCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("sent");
        QTest::newRow("line feed") << "X-Code"
                                   << "a\nX-Injected: yes" << false;
        QTest::newRow("carriage return") << "X-Code"
                                         << "a\rb" << false;
        QTest::newRow("nul") << "X-Code" << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
        QTest::newRow("delete") << "X-Code"
                                << "a\x7f" << false;
        QTest::newRow("C1 next line") << "X-Code" << QStringLiteral("a\u0085b") << false;
        QTest::newRow("in the name") << "X-Code\r\nX-Injected"
                                     << "yes" << false;
        QTest::newRow("tab in the name") << "X-\tCode"
                                         << "yes" << false;
        // A tab is part of what a header value may hold.
        QTest::newRow("tab in the value") << "X-Code"
                                          << "a\tb" << true;
        QTest::newRow("plain") << "X-Code" << QStringLiteral("Định dạng") << true;
    }

    void controlCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, sent);
        TestHome home;
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", "/x", FakeHttpReply::json(200, "{}"));
        const QString refused = refusalOf(server.baseUrl() + QStringLiteral("/x"), { { name, value } });
        if (!sent) {
            QVERIFY2(refused.endsWith(QLatin1String("holds a control character; the request was not sent")),
                qPrintable(refused));
            QTest::qWait(50);
            QCOMPARE(server.requestCount(), 0);
            return;
        }
        QVERIFY2(refused.isNull(), qPrintable(refused));
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.lastRequest().header(name.toUtf8()), value.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestHttpHeaders)
#include "test_http_headers.moc"
