#include "fakes/await_task.h"
#include "fakes/fake_http_server.h"
#include "fakes/test_certificates.h"
#include "fakes/test_env.h"
#include "platform/certificate_pinning.h"
#include "platform/trust_prompt.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"

#include <QFile>
#include <QtTest>

namespace {

// Answers the device-replaced question with a scripted yes or no and keeps what it was asked.
struct ScriptedPrompt {
    bool answer = false;
    QList<trust_prompt::Question> asked;

    ScriptedPrompt()
    {
        trust_prompt::setHandler([this](trust_prompt::Question question) -> QCoro::Task<bool> {
            asked.append(question);
            co_return answer;
        });
    }
    ~ScriptedPrompt() { trust_prompt::setHandler({}); }
};

QString fingerprint(const TestCertificate& certificate)
{
    return trust_prompt::sha256Fingerprint(certificate.certificate.toDer());
}

// "" on success, else the failure text. A write (a POST) is sent with a body of `write`.
QString outcome(const QString& url, const QByteArray& write = QByteArray())
{
    try {
        const http::HttpClient client = MyHttpOverrides::createHttpClient();
        const http::Response response
            = test_support::awaitTask(write.isNull() ? client.get(url, {}) : client.post(url, {}, write));
        return response.statusCode == 200 ? QString() : QStringLiteral("status %1").arg(response.statusCode);
    } catch (const http::HttpFailure& failure) {
        return failure.text();
    }
}

// A device at the tool's device address over TLS whose certificate its first read recorded.
struct RecordedDevice {
    TestHome home;
    ScriptedPrompt prompt;
    FakeHttpServer device;
    QString url; // of the read

    bool start()
    {
        if (!device.listenTls(makeSelfSignedCertificate(QStringLiteral("127.0.0.1"))))
            return false;
        device.route("GET", "/index.json", FakeHttpReply::json(200, "{}"));
        GlobalVariable::deviceAddress = device.baseUrl();
        url = device.baseUrl() + QStringLiteral("/index.json");
        return outcome(url).isEmpty();
    }
};

} // namespace

class TestCertificatePinning : public QObject {
    Q_OBJECT
private slots:
    void init() { GlobalVariable::deviceAddress.clear(); }

    void deviceCertificatePinnedAtFirstUse()
    {
        TestHome home;
        ScriptedPrompt prompt;
        const TestCertificate first = makeSelfSignedCertificate(QStringLiteral("127.0.0.1"));
        FakeHttpServer device;
        QVERIFY(device.listenTls(first));
        device.route("GET", "/index.json", FakeHttpReply::json(200, "{}"));
        GlobalVariable::deviceAddress = device.baseUrl();
        const QString url = device.baseUrl() + QStringLiteral("/index.json");

        QCOMPARE(outcome(url), QString());
        QCOMPARE(CertificatePinning::recordedFingerprint(QStringLiteral("127.0.0.1"), device.port()),
            fingerprint(first));
        QVERIFY(QFile::exists(home.documents() + QStringLiteral("/device-certificates.json")));
        device.dropConnections();
        QCOMPARE(outcome(url), QString());

        // Another device at the same address: refused, and the technician is asked once.
        const TestCertificate second = makeSelfSignedCertificate(QStringLiteral("127.0.0.1"));
        device.setCertificate(second);
        prompt.answer = false;
        QVERIFY(outcome(url).contains(QLatin1String("differs")));
        QTRY_COMPARE(prompt.asked.size(), 1);
        const trust_prompt::Question question = prompt.asked.first();
        QCOMPARE(question.kind, trust_prompt::Question::Kind::Certificate);
        QCOMPARE(question.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(question.port, int(device.port()));
        QCOMPARE(question.recordedFingerprint, fingerprint(first));
        QCOMPARE(question.newFingerprint, fingerprint(second));
        QCOMPARE(CertificatePinning::recordedFingerprint(QStringLiteral("127.0.0.1"), device.port()),
            fingerprint(first));

        // A "no" stands: the next poll fails without asking again.
        device.dropConnections();
        QVERIFY(!outcome(url).isEmpty());
        QTest::qWait(50);
        QCOMPARE(prompt.asked.size(), 1);

        // A third certificate with a "yes": this request still fails, the next one goes through.
        const TestCertificate third = makeSelfSignedCertificate(QStringLiteral("127.0.0.1"));
        device.setCertificate(third);
        prompt.answer = true;
        QVERIFY(!outcome(url).isEmpty());
        QTRY_COMPARE(prompt.asked.size(), 2);
        QTRY_COMPARE(CertificatePinning::recordedFingerprint(QStringLiteral("127.0.0.1"), device.port()),
            fingerprint(third));
        device.dropConnections();
        QCOMPARE(outcome(url), QString());
    }

    // A write goes out on a connection of its own, and meets the device's recorded certificate
    // there as a read does.
    void aWriteMeetsThePinAsAReadDoes()
    {
        RecordedDevice f;
        QVERIFY(f.start());
        f.device.route("POST", "/settings.htm", FakeHttpReply::text(200, "ok"));
        const QString write = f.device.baseUrl() + QStringLiteral("/settings.htm");
        QCOMPARE(outcome(write, "txtName=a"), QString());

        f.device.setCertificate(makeSelfSignedCertificate(QStringLiteral("127.0.0.1")));
        f.device.clearRequests();
        QVERIFY(outcome(write, "txtName=b").contains(QLatin1String("differs")));
        QTRY_COMPARE(f.prompt.asked.size(), 1);
        QCOMPARE(f.device.requestCount(), 0);
    }

    // Qt keeps what a request ignored for the later connections to the same host and port: the
    // device that stood there before must not open the way for another one's certificate.
    void anotherCertificateNeverRidesOnAnEarlierAcceptance()
    {
        RecordedDevice f;
        QVERIFY(f.start());
        FakeHttpServer& device = f.device;
        const QString url = f.url;

        device.setCertificate(makeSelfSignedCertificate(QStringLiteral("127.0.0.1")));
        device.dropConnections();
        device.clearRequests();
        // Several at once, as a page's first reads go: every connection of the pool is met.
        QList<QString> failures;
        for (int i = 0; i < 4; ++i) {
            QCoro::connect(
                [](QString url) -> QCoro::Task<QString> {
                    try {
                        co_await MyHttpOverrides::createHttpClient().get(url, {});
                    } catch (const http::HttpFailure& failure) {
                        co_return failure.text();
                    }
                    co_return QString();
                }(url),
                &device, [&failures](const QString& failure) { failures << failure; });
        }
        QTRY_COMPARE(failures.size(), 4);
        // Requests that shared a refused connection fail with its handshake.
        for (const QString& failure : std::as_const(failures))
            QVERIFY(!failure.isEmpty());
        QVERIFY(failures.join(QLatin1Char('\n')).contains(QLatin1String("differs")));
        QCOMPARE(device.requestCount(), 0);
    }

    void bareDeviceAddressIsPinnedToo()
    {
        TestHome home;
        FakeHttpServer device;
        QVERIFY(device.listenTls(makeSelfSignedCertificate(QStringLiteral("127.0.0.1"))));
        device.route("GET", "/index.json", FakeHttpReply::json(200, "{}"));
        GlobalVariable::deviceAddress = QStringLiteral("127.0.0.1");
        QCOMPARE(outcome(device.baseUrl() + QStringLiteral("/index.json")), QString());
    }

    void otherHostsAreNeverPinned()
    {
        TestHome home;
        ScriptedPrompt prompt;
        prompt.answer = true;
        FakeHttpServer server;
        QVERIFY(server.listenTls(makeSelfSignedCertificate(QStringLiteral("127.0.0.1"))));
        server.route("GET", "/x", FakeHttpReply::json(200, "{}"));
        for (const QString& device : { QString(), QStringLiteral("https://127.0.0.2:8443") }) {
            GlobalVariable::deviceAddress = device;
            QVERIFY(!outcome(server.baseUrl() + QStringLiteral("/x")).isEmpty());
        }
        QVERIFY(!QFile::exists(CertificatePinning::pinFilePath()));
        QVERIFY(prompt.asked.isEmpty());
    }

    void trustedCertificateIsNeverRecorded()
    {
        TestHome home;
        TestCertificateAuthority ca;
        // Not the device, and the CA not trusted: refused like any unknown certificate.
        {
            FakeHttpServer untrusted;
            QVERIFY(untrusted.listenTls(ca.issue(QStringLiteral("127.0.0.1"))));
            untrusted.route("GET", "/x", FakeHttpReply::json(200, "{}"));
            const QString refused = outcome(untrusted.baseUrl() + QStringLiteral("/x"));
            QVERIFY2(refused.startsWith(QLatin1String("SSL handshake failed")), qPrintable(refused));
        }

        TrustedTestCa trusted(ca.certificate());
        FakeHttpServer server;
        QVERIFY(server.listenTls(ca.issue(QStringLiteral("127.0.0.1"))));
        server.route("GET", "/x", FakeHttpReply::json(200, "{}"));
        const QString url = server.baseUrl() + QStringLiteral("/x");
        QCOMPARE(outcome(url), QString());
        // The device's own address, verified by the store: reached without recording anything.
        GlobalVariable::deviceAddress = server.baseUrl();
        server.dropConnections();
        QCOMPARE(outcome(url), QString());
        QVERIFY(!QFile::exists(CertificatePinning::pinFilePath()));
    }

    void unreadablePinFileRefuses()
    {
        TestHome home;
        FakeHttpServer device;
        QVERIFY(device.listenTls(makeSelfSignedCertificate(QStringLiteral("127.0.0.1"))));
        device.route("GET", "/x", FakeHttpReply::json(200, "{}"));
        GlobalVariable::deviceAddress = device.baseUrl();
        QFile file(CertificatePinning::pinFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not json");
        file.close();
        QVERIFY(!outcome(device.baseUrl() + QStringLiteral("/x")).isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not json"));
    }
};

QTEST_GUILESS_MAIN(TestCertificatePinning)
#include "test_certificate_pinning.moc"
