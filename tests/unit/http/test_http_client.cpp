#include "fakes/await_task.h"
#include "fakes/fake_http_server.h"
#include "fakes/test_certificates.h"
#include "fakes/test_env.h"
#include "platform/deployment_config.h"
#include "platform/http_client.h"
#include "utils/my_http_overrides.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using http::HttpClient;
using http::HttpFailure;

namespace {

HttpClient plainClient(int timeoutMs = 5000)
{
    return HttpClient(nullptr, timeoutMs);
}

// What a request ended with: its answer, or the text of its failure (null when it was answered).
struct Outcome {
    http::Response response;
    QString failure;
};
Outcome outcomeOf(QCoro::Task<http::Response> task)
{
    try {
        return { test_support::awaitTask(std::move(task)), QString() };
    } catch (const HttpFailure& failure) {
        return { http::Response(), failure.text() };
    }
}

QString failureOf(QCoro::Task<http::Response> task)
{
    return outcomeOf(std::move(task)).failure;
}

// Takes any certificate: for a fake peer's self-signed one.
class AcceptingPolicy : public http::CertificatePolicy {
public:
    Verdict check(const QString&, int, const QSslCertificate&) override { return Verdict::Accept; }
    void changed(const QString&, int, const QSslCertificate&) override { }
};

// Plain, or TLS with a self-signed certificate that acceptingClient() takes.
bool listen(FakeHttpServer& server, bool tls)
{
    return tls ? server.listenTls(makeSelfSignedCertificate(QStringLiteral("127.0.0.1"))) : server.listen();
}

HttpClient acceptingClient()
{
    return HttpClient(std::make_shared<AcceptingPolicy>(), 5000);
}

// A write: a POST of `body`, or (`switching`) a GET that changes something, as the io switch is.
QCoro::Task<http::Response> write(
    const HttpClient& client, const QString& url, const QByteArray& body, bool switching)
{
    return switching ? client.get(url, {}, http::Effect::Changes) : client.post(url, {}, body);
}

// The requests that went to one path.
QList<FakeHttpRequest> requestsTo(const FakeHttpServer& server, const QByteArray& path)
{
    QList<FakeHttpRequest> found = server.requests();
    found.removeIf([&path](const FakeHttpRequest& r) { return r.path != path; });
    return found;
}

// Reads a resource every second (or `intervalMs`), as a page polls, counting the answers and
// keeping how long each read took from its call to its end; stops when destroyed.
class Poller {
public:
    Poller(HttpClient client, QString url, int intervalMs = 1000)
        : m_client(std::move(client))
        , m_url(std::move(url))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { readNow(); });
        m_timer.start(intervalMs);
    }
    void readNow() { (void)read(m_client, m_url, m_reads); }
    void stop() { m_timer.stop(); }
    int answered() const { return m_reads->answered; }
    int made() const { return m_reads->made; }
    int ended() const { return int(m_reads->took.size()); }
    // Each ended read: how long it took, and its failure (empty when it was answered 200).
    QList<std::pair<qint64, QString>> took() const { return m_reads->took; }

private:
    struct Reads {
        int made = 0;
        int answered = 0;
        QList<std::pair<qint64, QString>> took;
    };
    static QCoro::Task<> read(HttpClient client, QString url, std::shared_ptr<Reads> reads)
    {
        QElapsedTimer clock;
        clock.start();
        ++reads->made;
        QString failure;
        try {
            auto request = client.get(url, {});
            const http::Response reply = co_await request;
            if (reply.statusCode == 200)
                ++reads->answered;
            else
                failure = QStringLiteral("status %1").arg(reply.statusCode);
        } catch (const HttpFailure& error) {
            failure = error.text();
        }
        reads->took.append({ clock.elapsed(), failure });
    }

    HttpClient m_client;
    QString m_url;
    std::shared_ptr<Reads> m_reads = std::make_shared<Reads>();
    QTimer m_timer;
};

// What goes on at a device that serves one connection at a time as a write goes out.
enum class Scene { NeverDrops, DropsIdle, Polled, ReadUnderWay, ThreeWrites, Switch };

// The login a device takes, as its Basic credentials arrive (the URL writes it percent-encoded).
const QByteArray kDeviceLogin = "Basic " + QByteArray("admin:p@ss:w/rd 1").toBase64();

// A device's resource behind that login: `granted` for it, else a Basic challenge.
FakeHttpServer::Handler behindLogin(const FakeHttpReply& granted)
{
    return [granted](const FakeHttpRequest& request) {
        if (request.header("Authorization") == kDeviceLogin)
            return granted;
        FakeHttpReply refused = FakeHttpReply::text(401, "login needed");
        refused.headers.append({ QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"device\"") });
        return refused;
    };
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void encoders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("unreserved") << "AZaz09-._~" << QByteArray("AZaz09-._~") << QByteArray("AZaz09-._~");
        QTest::newRow("blank") << "a b" << QByteArray("a+b") << QByteArray("a%20b");
        QTest::newRow("plus") << "+" << QByteArray("%2B") << QByteArray("%2B");
        QTest::newRow("ampersand") << "&" << QByteArray("%26") << QByteArray("%26");
        QTest::newRow("equals") << "=" << QByteArray("%3D") << QByteArray("%3D");
        QTest::newRow("quote") << "\"" << QByteArray("%22") << QByteArray("%22");
        QTest::newRow("reserved") << "*/?:@%" << QByteArray("%2A%2F%3F%3A%40%25")
                                  << QByteArray("%2A%2F%3F%3A%40%25");
        QTest::newRow("vietnamese") << QStringLiteral("Định dạng")
                                    << QByteArray("%C4%90%E1%BB%8Bnh+d%E1%BA%A1ng")
                                    << QByteArray("%C4%90%E1%BB%8Bnh%20d%E1%BA%A1ng");
        QTest::newRow("empty") << "" << QByteArray() << QByteArray();
    }

    void encoders()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, form);
        QFETCH(QByteArray, query);
        QCOMPARE(http::encodeFormComponent(text), form);
        QCOMPARE(http::encodeQueryComponent(text), query);
    }

    void formKeepsFieldOrder()
    {
        const http::Fields fields { { "txtB", "2" }, { "txtA", "x y" }, { "n&m", "a=b" }, { "empty", "" } };
        QCOMPARE(http::encodeForm(fields), QByteArray("txtB=2&txtA=x+y&n%26m=a%3Db&empty="));
        QCOMPARE(http::encodeQuery(fields), QStringLiteral("txtB=2&txtA=x%20y&n%26m=a%3Db&empty="));
    }

    void getSendsHeadersAndQueryExactly()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", "/admin/medias", FakeHttpReply::json(200, "{\"total\":0}"));

        const QString url = server.baseUrl() + QStringLiteral("/admin/medias?limit=10&name=")
            + QString::fromLatin1(http::encodeQueryComponent(QStringLiteral("bản tin 1+1")))
            + QStringLiteral("&media_id=0");
        const http::Response response = test_support::awaitTask(plainClient().get(url,
            { { "Accept", "application/json" }, { "Content-Type", "application/json" },
                { "Authorization", "tok" } }));

        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.body, QByteArray("{\"total\":0}"));
        QCOMPARE(http::headerValue(response.headers, "content-type"), QStringLiteral("application/json"));
        const FakeHttpRequest request = server.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/admin/medias"));
        QCOMPARE(request.query, QByteArray("limit=10&name=b%E1%BA%A3n%20tin%201%2B1&media_id=0"));
        // A read has no body, so its content type goes out untouched.
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), QByteArray("tok"));
    }

    void postContentType_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("charset added") << "application/json" << int(http::ContentType::WithCharset)
                                       << QByteArray("application/json; charset=utf-8");
        QTest::newRow("form") << "application/x-www-form-urlencoded" << int(http::ContentType::WithCharset)
                              << QByteArray("application/x-www-form-urlencoded; charset=utf-8");
        QTest::newRow("charset kept") << "text/plain; charset=UTF-8" << int(http::ContentType::WithCharset)
                                      << QByteArray("text/plain; charset=UTF-8");
        QTest::newRow("exact") << "application/json" << int(http::ContentType::Exact)
                               << QByteArray("application/json");
        // No type given (the administration calls before a login): plain text, never a form.
        QTest::newRow("none given") << QString() << int(http::ContentType::WithCharset)
                                    << QByteArray("text/plain; charset=utf-8");
        QTest::newRow("none given, exact")
            << QString() << int(http::ContentType::Exact) << QByteArray("text/plain");
    }

    void postContentType()
    {
        QFETCH(QString, given);
        QFETCH(int, rule);
        QFETCH(QByteArray, sent);
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("POST", "/settings.htm", FakeHttpReply::text(200, "ok"));

        const QString body = QStringLiteral("txtName=Định");
        const http::Response response
            = test_support::awaitTask(plainClient().post(server.baseUrl() + "/settings.htm",
                given.isNull() ? http::Headers {} : http::Headers { { "Content-Type", given } }, body,
                http::ContentType(rule)));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(server.lastRequest().header("Content-Type"), sent);
        QCOMPARE(server.lastRequest().body, body.toUtf8());
    }

    // Every answer is returned whole, nothing followed: a 307 or 308 too, where Qt would rewind
    // the body to send it on.
    void statusesAreAnswersNotFailures_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("status");
        for (const int status : { 302, 401, 404, 500 })
            QTest::addRow("%d", status) << false << status;
        for (const int status : { 307, 308 }) {
            QTest::addRow("%d", status) << false << status;
            QTest::addRow("tls, %d", status) << true << status;
        }
    }

    void statusesAreAnswersNotFailures()
    {
        QFETCH(bool, tls);
        QFETCH(int, status);
        FakeHttpServer server;
        QVERIFY(listen(server, tls));
        FakeHttpReply reply = FakeHttpReply::text(status, "body " + QByteArray::number(status));
        // A redirect the client must not follow, even to a route that exists.
        reply.headers.append({ QByteArray("Location"), QByteArray("/elsewhere") });
        server.route("POST", "/index.htm", reply);
        server.route("GET", "/elsewhere", FakeHttpReply::text(200, "followed"));
        server.route("POST", "/elsewhere", FakeHttpReply::text(200, "followed"));

        const HttpClient client = acceptingClient();
        const Outcome outcome
            = outcomeOf(client.post(server.baseUrl() + "/index.htm", {}, QByteArray("a=1")));
        QCOMPARE(outcome.failure, QString());
        QCOMPARE(outcome.response.statusCode, status);
        QCOMPARE(outcome.response.body, "body " + QByteArray::number(status));
        QCOMPARE(http::headerValue(outcome.response.headers, "Location"), QStringLiteral("/elsewhere"));
        QTest::qWait(300); // time for a second request, were one sent
        QCOMPARE(server.requestCount(), 1);
    }

    void transportFailures()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", "/closed", FakeHttpReply::closed());
        QVERIFY(!failureOf(plainClient().get(server.baseUrl() + "/closed", {})).isEmpty());

        // A port nobody listens on: take a free one and close it again.
        quint16 freePort = 0;
        {
            FakeHttpServer gone;
            QVERIFY(gone.listen());
            freePort = gone.port();
        }
        const QString refused
            = failureOf(plainClient().get(QStringLiteral("http://127.0.0.1:%1/x").arg(freePort), {}));
        QVERIFY2(refused.contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(refused));

        // The unconfigured deployment's hosts fail at once, without a name lookup.
        QCOMPARE(failureOf(plainClient().get(QStringLiteral("https://admin.virel.invalid/admin/login"), {})),
            QStringLiteral("Host admin.virel.invalid not found"));

        // No scheme: the request cannot even start, and that is a failure too.
        QVERIFY(!failureOf(plainClient().get(QStringLiteral("127.0.0.1/index.json"), {})).isEmpty());
    }

    // A request that changes something goes out once: a connection the peer closes before it
    // answers is the failure the request reports, never a second request on a new connection.
    void changesAreSentOnce_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("afterAnswer"); // the connection answered a request before
        QTest::addColumn<bool>("switching"); // a GET that changes something, not a POST
        QTest::newRow("plain") << false << 9 << false << false;
        QTest::newRow("plain, empty body") << false << 0 << false << false;
        QTest::newRow("tls") << true << 9 << false << false;
        QTest::newRow("plain, 2 MiB body") << false << 2 * 1024 * 1024 << false << false;
        QTest::newRow("tls, 2 MiB body") << true << 2 * 1024 * 1024 << false << false;
        QTest::newRow("on a kept connection") << false << 9 << true << false;
        QTest::newRow("tls, on a kept connection") << true << 9 << true << false;
        QTest::newRow("switching GET") << false << 0 << false << true;
        QTest::newRow("tls, switching GET") << true << 0 << false << true;
        QTest::newRow("switching GET, after a read") << false << 0 << true << true;
        QTest::newRow("tls, switching GET, after a read") << true << 0 << true << true;
    }
    void changesAreSentOnce()
    {
        QFETCH(bool, tls);
        QFETCH(int, bodyBytes);
        QFETCH(bool, afterAnswer);
        QFETCH(bool, switching);
        FakeHttpServer server;
        QVERIFY(listen(server, tls));
        const QByteArray method = switching ? "GET" : "POST";
        const QByteArray path = switching ? "/io-ct.json" : "/admin/devices";
        const QString url = server.baseUrl() + QString::fromLatin1(path) + (switching ? "?addr=1&cmd=1" : "");
        server.route("GET", "/index.json", FakeHttpReply::json(200, "{}"));
        server.route(method, path, FakeHttpReply::closed());
        const HttpClient client = acceptingClient();
        if (afterAnswer)
            QCOMPARE(
                test_support::awaitTask(client.get(server.baseUrl() + "/index.json", {})).statusCode, 200);
        QByteArray body(bodyBytes, 'b');
        body.replace(0, std::min(bodyBytes, 9), QByteArray("ext_id=42").left(bodyBytes));

        QCOMPARE(failureOf(write(client, url, body, switching)), QStringLiteral("Connection closed"));
        QTest::qWait(300); // time for a second request, were one sent
        const QList<FakeHttpRequest> writes = requestsTo(server, path);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().method, method);
        QCOMPARE(writes.first().body, body);

        // The next request goes out as usual.
        server.route(method, path, FakeHttpReply::json(201, "{\"id\":1}"));
        QCOMPARE(test_support::awaitTask(write(client, url, body, switching)).statusCode, 201);
        QCOMPARE(server.requests().last().body, body);
        QCOMPARE(requestsTo(server, path).size(), 2);
    }

    // A write to an address with a login: the peer's challenge is an answer, so the write goes out
    // again with the credentials, once; a second challenge is returned as the answer it is. The
    // write that carried the credentials is sent once like any other.
    void aLoginChallengeIsAnsweredOnce_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("login"); // the URL's user info; empty: none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("closes"); // the peer closes on the request with the right login
        QTest::addColumn<int>("status"); // 0: the write fails with "Connection closed"
        QTest::addColumn<QByteArrayList>("authorizations"); // of each request the peer received
        QTest::addColumn<bool>("switching"); // a GET that changes something, not a POST
        const QByteArray right = kDeviceLogin;
        const QByteArray wrong = "Basic " + QByteArray("admin:nope").toBase64();
        const QString login = QStringLiteral("admin:p%40ss%3Aw%2Frd%201");
        const QByteArray body = "ext_id=42";
        for (const bool tls : { false, true }) {
            const char* scheme = tls ? "tls" : "plain";
            QTest::addRow("%s, login", scheme)
                << tls << login << body << false << 201 << QByteArrayList { QByteArray(), right } << false;
            QTest::addRow("%s, wrong login", scheme)
                << tls << QStringLiteral("admin:nope") << body << false << 401
                << QByteArrayList { QByteArray(), wrong } << false;
            QTest::addRow("%s, no login", scheme)
                << tls << QString() << body << false << 401 << QByteArrayList { QByteArray() } << false;
            QTest::addRow("%s, login, then closed", scheme)
                << tls << login << body << true << 0 << QByteArrayList { QByteArray(), right } << false;
            QTest::addRow("%s, login, empty body", scheme) << tls << login << QByteArray() << false << 201
                                                           << QByteArrayList { QByteArray(), right } << false;
            QTest::addRow("%s, login, empty body, then closed", scheme)
                << tls << login << QByteArray() << true << 0 << QByteArrayList { QByteArray(), right }
                << false;
            QTest::addRow("%s, switch, login", scheme) << tls << login << QByteArray() << false << 201
                                                       << QByteArrayList { QByteArray(), right } << true;
            QTest::addRow("%s, switch, login, then closed", scheme)
                << tls << login << QByteArray() << true << 0 << QByteArrayList { QByteArray(), right }
                << true;
        }
    }
    void aLoginChallengeIsAnsweredOnce()
    {
        QFETCH(bool, tls);
        QFETCH(QString, login);
        QFETCH(QByteArray, body);
        QFETCH(bool, closes);
        QFETCH(int, status);
        QFETCH(QByteArrayList, authorizations);
        QFETCH(bool, switching);
        FakeHttpServer server;
        QVERIFY(listen(server, tls));
        server.route(switching ? "GET" : "POST", "/cgi-bin/network",
            behindLogin(closes ? FakeHttpReply::closed() : FakeHttpReply::json(201, "{\"saved\":1}")));
        const HttpClient client = acceptingClient();
        QString url = server.baseUrl() + QStringLiteral("/cgi-bin/network");
        if (!login.isEmpty())
            url.insert(url.indexOf(QLatin1String("//")) + 2, login + QLatin1Char('@'));

        const Outcome outcome = outcomeOf(write(client, url, body, switching));
        QCOMPARE(outcome.failure, status ? QString() : QStringLiteral("Connection closed"));
        QCOMPARE(outcome.response.statusCode, status);
        if (status)
            QCOMPARE(outcome.response.body,
                status == 201 ? QByteArray("{\"saved\":1}") : QByteArray("login needed"));
        QTest::qWait(300); // time for another request, were one sent
        const QList<FakeHttpRequest> received = server.requests();
        QCOMPARE(received.size(), authorizations.size());
        for (qsizetype i = 0; i < received.size(); ++i) {
            QCOMPARE(received.at(i).header("Authorization"), authorizations.at(i));
            QCOMPARE(received.at(i).body, body);
        }
        // A read with a login is answered as it always was.
        if (!login.isEmpty()) {
            server.route("GET", "/index.json", behindLogin(FakeHttpReply::json(200, "{}")));
            url.replace(QLatin1String("/cgi-bin/network"), QLatin1String("/index.json"));
            QCOMPARE(test_support::awaitTask(client.get(url, {})).statusCode, status == 401 ? 401 : 200);
        }
    }

    // A peer that closes idle connections, met at the moment a write goes out (before or after it
    // read the request): the write does not take a connection a request before it kept, so the
    // peer gets it, once, and answers it. Ten taps of a switch are ten requests.
    void aWriteDoesNotTakeAKeptConnection_data()
    {
        using Kept = FakeHttpServer::KeptConnections;
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("switching"); // a GET that changes something, not a POST
        QTest::addColumn<bool>("reads"); // a read before each write
        for (const bool tls : { false, true }) {
            const char* scheme = tls ? "tls" : "plain";
            QTest::addRow("%s, closed unread", scheme) << tls << int(Kept::ClosedUnread) << false << true;
            QTest::addRow("%s, closed after reading", scheme)
                << tls << int(Kept::ClosedAfterReading) << false << true;
            QTest::addRow("%s, switch, closed after reading", scheme)
                << tls << int(Kept::ClosedAfterReading) << true << true;
            QTest::addRow("%s, switch taps, closed after reading", scheme)
                << tls << int(Kept::ClosedAfterReading) << true << false;
        }
    }
    void aWriteDoesNotTakeAKeptConnection()
    {
        QFETCH(bool, tls);
        QFETCH(int, kept);
        QFETCH(bool, switching);
        QFETCH(bool, reads);
        FakeHttpServer server;
        QVERIFY(listen(server, tls));
        server.setKeptConnections(FakeHttpServer::KeptConnections(kept));
        const QByteArray path = switching ? "/io-ct.json" : "/admin/devices";
        server.route("GET", "/index.json", FakeHttpReply::json(200, "{}"));
        server.route(switching ? "GET" : "POST", path, FakeHttpReply::json(201, "{\"id\":1}"));
        const HttpClient client = acceptingClient();
        constexpr int rounds = 10;
        for (int round = 0; round < rounds; ++round) {
            if (reads)
                QCOMPARE(test_support::awaitTask(client.get(server.baseUrl() + "/index.json", {})).statusCode,
                    200);
            const QByteArray body = "ext_id=" + QByteArray::number(round);
            const QString url = server.baseUrl() + QString::fromLatin1(path)
                + (switching ? QStringLiteral("?addr=%1&cmd=1").arg(round) : QString());
            const Outcome outcome = outcomeOf(write(client, url, body, switching));
            QCOMPARE(outcome.failure, QString());
            QCOMPARE(outcome.response.statusCode, 201);
        }
        const QList<FakeHttpRequest> writes = requestsTo(server, path);
        QCOMPARE(writes.size(), rounds);
        for (int round = 0; round < rounds; ++round) {
            if (switching)
                QCOMPARE(writes.at(round).query, "addr=" + QByteArray::number(round) + "&cmd=1");
            else
                QCOMPARE(writes.at(round).body, "ext_id=" + QByteArray::number(round));
        }
    }

    // A device that serves one connection at a time, after a read kept its connection: a write
    // does not wait behind it, whether the device never drops an idle connection, drops it after
    // 2 s, or is read every second (so its connection is never idle that long); nor when a read is
    // still under way as the write goes, or several writes go at once. The device gets each write
    // once, and reads go on after them.
    void aWriteReachesADeviceServingOneConnection_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("scene");
        for (const bool tls : { false, true }) {
            const char* scheme = tls ? "tls" : "plain";
            QTest::addRow("%s, never drops idle", scheme) << tls << int(Scene::NeverDrops);
            QTest::addRow("%s, drops idle after 2 s", scheme) << tls << int(Scene::DropsIdle);
            QTest::addRow("%s, polled every second", scheme) << tls << int(Scene::Polled);
            QTest::addRow("%s, a read under way", scheme) << tls << int(Scene::ReadUnderWay);
            QTest::addRow("%s, three writes at once", scheme) << tls << int(Scene::ThreeWrites);
            QTest::addRow("%s, switch", scheme) << tls << int(Scene::Switch);
        }
    }
    void aWriteReachesADeviceServingOneConnection()
    {
        QFETCH(bool, tls);
        QFETCH(int, scene);
        const Scene is = Scene(scene);
        const bool switching = is == Scene::Switch;
        FakeHttpServer server;
        QVERIFY(listen(server, tls));
        server.serveOneConnectionAtATime(is == Scene::DropsIdle || is == Scene::Polled ? 2000 : 0);
        server.route("GET", "/status.json", FakeHttpReply::json(200, "{}"));
        FakeHttpReply slow = FakeHttpReply::json(200, "{}");
        slow.delayMs = 300;
        server.route("GET", "/gsm.json", slow);
        server.route("POST", "/settings.htm", FakeHttpReply::text(200, "saved"));
        server.route("GET", "/io-ct.json", FakeHttpReply::json(200, "{\"addr\":1,\"value\":1}"));
        const QByteArray path = switching ? "/io-ct.json" : "/settings.htm";
        const HttpClient client = acceptingClient();
        const QString status = server.baseUrl() + QStringLiteral("/status.json");
        QCOMPARE(test_support::awaitTask(client.get(status, {})).statusCode, 200);
        std::optional<Poller> poller;
        if (is == Scene::Polled) {
            poller.emplace(client, status);
            QTRY_VERIFY_WITH_TIMEOUT(poller->answered() >= 2, 10000);
        }
        std::optional<QCoro::Task<http::Response>> underWay;
        if (is == Scene::ReadUnderWay) {
            underWay.emplace(client.get(server.baseUrl() + QStringLiteral("/gsm.json"), {}));
            QVERIFY(server.waitForRequests(2));
        }

        const int count = is == Scene::ThreeWrites ? 3 : 1;
        QElapsedTimer clock;
        clock.start();
        std::vector<QCoro::Task<http::Response>> writes;
        for (int n = 1; n <= count; ++n) {
            const QString url = server.baseUrl() + QString::fromLatin1(path)
                + (switching ? QStringLiteral("?addr=%1&cmd=1").arg(n) : QString());
            writes.push_back(write(client, url, "slTxType=0&slSim=" + QByteArray::number(n), switching));
        }
        for (QCoro::Task<http::Response>& task : writes) {
            const Outcome outcome = outcomeOf(std::move(task));
            QCOMPARE(outcome.failure, QString());
            QCOMPARE(outcome.response.statusCode, 200);
        }
        const qint64 took = clock.elapsed();
        // Well under the device's idle limit: no write waited for a kept connection to go.
        QVERIFY2(took < 1500, qPrintable(QStringLiteral("the writes took %1 ms").arg(took)));
        QCOMPARE(server.idleDrops(), 0);
        QList<FakeHttpRequest> received = requestsTo(server, path);
        QCOMPARE(received.size(), count);
        QByteArrayList taken;
        for (const FakeHttpRequest& request : received)
            taken << (switching ? request.query : request.body);
        std::sort(taken.begin(), taken.end());
        for (int n = 1; n <= count; ++n)
            QCOMPARE(taken.at(n - 1),
                switching ? "addr=" + QByteArray::number(n) + "&cmd=1"
                          : "slTxType=0&slSim=" + QByteArray::number(n));
        if (underWay)
            QCOMPARE(test_support::awaitTask(std::move(*underWay)).statusCode, 200);

        if (poller) {
            const int before = poller->answered();
            QTRY_VERIFY_WITH_TIMEOUT(poller->answered() >= before + 2, 10000);
        } else {
            QCOMPARE(test_support::awaitTask(client.get(status, {})).statusCode, 200);
        }
        QCOMPARE(requestsTo(server, path).size(), count);
    }

    // A device that serves many connections carries out a write while it answers reads: reads
    // made every 500 ms while the write is under way are each answered as they come, whether the
    // device never answers the write or answers it after 2 s; the write is received once. The
    // same holds for the io switch, a write without a body.
    void readsGoOnWhileADeviceCarriesOutAWrite_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("unanswered"); // else answered after 2 s
        QTest::addColumn<bool>("switching"); // a GET that changes something, not a POST
        for (const bool tls : { false, true }) {
            const char* scheme = tls ? "tls" : "plain";
            QTest::addRow("%s, unanswered write", scheme) << tls << true << false;
            QTest::addRow("%s, a write of 2 s", scheme) << tls << false << false;
        }
        QTest::newRow("plain, unanswered switch") << false << true << true;
        QTest::newRow("tls, unanswered switch") << true << true << true;
    }
    void readsGoOnWhileADeviceCarriesOutAWrite()
    {
        QFETCH(bool, tls);
        QFETCH(bool, unanswered);
        QFETCH(bool, switching);
        FakeHttpServer device;
        QVERIFY(listen(device, tls));
        FakeHttpReply applying = FakeHttpReply::text(200, "saved");
        applying.delayMs = 2000;
        applying.stall = unanswered;
        const QByteArray path = switching ? "/io-ct.json" : "/settings.htm";
        device.route(switching ? "GET" : "POST", path, applying);
        device.route("GET", "/status.json", FakeHttpReply::json(200, "{}"));
        // Reads held until the write's end would wait 5 s for an unanswered one, and fail.
        const HttpClient client(std::make_shared<AcceptingPolicy>(), 5000);
        const QString status = device.baseUrl() + QStringLiteral("/status.json");
        QCOMPARE(test_support::awaitTask(client.get(status, {})).statusCode, 200);

        QCoro::Task<http::Response> writing
            = write(client, device.baseUrl() + QString::fromLatin1(path) + (switching ? "?addr=1&cmd=1" : ""),
                "slTxType=0&slSim=1", switching);
        QVERIFY(device.waitForRequests(2));
        Poller poller(client, status, 500);
        poller.readNow();
        if (unanswered)
            QTRY_VERIFY_WITH_TIMEOUT(poller.made() >= 5, 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(writing.isReady(), 20000);
        poller.stop();
        QTRY_COMPARE_WITH_TIMEOUT(poller.ended(), poller.made(), 20000);
        QVERIFY(poller.made() >= 3);
        qint64 longest = 0;
        QStringList failures;
        for (const auto& [took, failure] : poller.took()) {
            longest = std::max(longest, took);
            if (!failure.isEmpty())
                failures << failure;
        }
        // Loose enough for a loaded machine; the first read would take 2 s or more if it waited for
        // the write.
        QVERIFY2(longest < 1000, qPrintable(QStringLiteral("the longest read took %1 ms").arg(longest)));
        QCOMPARE(failures, QStringList());
        if (unanswered)
            QVERIFY(!writing.isReady()); // the reads did not wait for it
        const Outcome written = outcomeOf(std::move(writing));
        QCOMPARE(written.failure, unanswered ? QStringLiteral("Request timed out after 5000 ms") : QString());
        QCOMPARE(requestsTo(device, path).size(), 1);
        QCOMPARE(requestsTo(device, "/status.json").size(), 1 + poller.made());
    }

    // Reads to a peer wait for a write to it only while the write is going out, their time counted
    // from the call: a device that serves one connection at a time, still answering a read, takes
    // a write's connection only after that read, and a read asked after the write reaches it after
    // the write (over TLS, a read whose time runs out first was never sent). A write that fails
    // before it went out lets the reads go. Reads to another peer never wait.
    void readsWaitForAWriteToGoOut_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("writeFails"); // its time runs out before the device takes it
        QTest::newRow("plain") << false << false;
        QTest::newRow("tls") << true << false;
        QTest::newRow("tls, the write times out unsent") << true << true;
    }
    void readsWaitForAWriteToGoOut()
    {
        QFETCH(bool, tls);
        QFETCH(bool, writeFails);
        FakeHttpServer device;
        FakeHttpServer other;
        QVERIFY(listen(device, tls));
        QVERIFY(other.listen());
        device.serveOneConnectionAtATime();
        FakeHttpReply slow = FakeHttpReply::json(200, "{}");
        slow.delayMs = 1500;
        device.route("GET", "/gsm.json", slow);
        device.route("GET", "/status.json", FakeHttpReply::json(200, "{}"));
        device.route("POST", "/settings.htm", FakeHttpReply::text(200, "saved"));
        other.route("GET", "/status.json", FakeHttpReply::json(200, "{}"));
        const HttpClient client = acceptingClient();
        QCoro::Task<http::Response> underWay = client.get(device.baseUrl() + "/gsm.json", {});
        QVERIFY(device.waitForRequests(1));

        const HttpClient writer(std::make_shared<AcceptingPolicy>(), writeFails ? 700 : 5000);
        QCoro::Task<http::Response> writing
            = writer.post(device.baseUrl() + "/settings.htm", {}, QByteArray("slTxType=0&slSim=1"));
        QCoro::Task<http::Response> after = client.get(device.baseUrl() + "/status.json", {});
        QCOMPARE(
            test_support::awaitTask(plainClient(3000).get(other.baseUrl() + "/status.json", {})).statusCode,
            200);
        if (tls && !writeFails) {
            QCOMPARE(failureOf(HttpClient(std::make_shared<AcceptingPolicy>(), 500)
                                   .get(device.baseUrl() + "/status.json?short=1", {})),
                QStringLiteral("Request timed out after 500 ms"));
            QVERIFY(!writing.isReady()); // so the read's time ran from its call
        }

        const Outcome written = outcomeOf(std::move(writing));
        QCOMPARE(written.failure, writeFails ? QStringLiteral("Request timed out after 700 ms") : QString());
        QCOMPARE(test_support::awaitTask(std::move(after)).statusCode, 200);
        QCOMPARE(test_support::awaitTask(std::move(underWay)).statusCode, 200);
        QByteArrayList received;
        for (const FakeHttpRequest& request : device.requests())
            received << request.path + (request.query.isEmpty() ? QByteArray() : "?" + request.query);
        const QByteArrayList inOrder = writeFails
            ? QByteArrayList { "/gsm.json", "/status.json" }
            : QByteArrayList { "/gsm.json", "/settings.htm", "/status.json" };
        QCOMPARE(received, inOrder);
    }

    void hugeReplyIsCutOff()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        const FakeHttpReply huge = FakeHttpReply::json(200, QByteArray(33 * 1024 * 1024, 'x'));
        server.route("GET", "/player.json", huge);
        server.route("POST", "/player.json", huge);
        QVERIFY(failureOf(plainClient().get(server.baseUrl() + "/player.json", {}))
                    .startsWith("Reply larger than"));
        // A write's own connection has the same cap.
        QVERIFY(failureOf(plainClient().post(server.baseUrl() + "/player.json", {}, QByteArray("a=1")))
                    .startsWith("Reply larger than"));
    }

    void stalledPeerFailsAfterTimeout()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.route("GET", "/status.json", FakeHttpReply::stalled());
        FakeHttpReply slow = FakeHttpReply::json(200, "{}");
        slow.delayMs = 300;
        server.route("GET", "/slow", slow);

        const HttpClient client = plainClient(800);
        QCOMPARE(test_support::awaitTask(client.get(server.baseUrl() + "/slow", {})).statusCode, 200);

        QElapsedTimer clock;
        clock.start();
        const QString failure = failureOf(client.get(server.baseUrl() + "/status.json", {}));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(failure, QStringLiteral("Request timed out after 800 ms"));
        QVERIFY2(elapsed >= 750 && elapsed < 5000, qPrintable(QString::number(elapsed)));
        // A write's own connection has the same time-out.
        server.route("POST", "/status.json", FakeHttpReply::stalled());
        QCOMPARE(failureOf(client.post(server.baseUrl() + "/status.json", {}, QByteArray("a=1"))),
            QStringLiteral("Request timed out after 800 ms"));
    }

    void requestsAreRecordedInArrivalOrder()
    {
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.routeSequence(
            "GET", "/player.json", { FakeHttpReply::json(200, "1"), FakeHttpReply::json(500, "2") });
        const HttpClient client = plainClient();
        QCOMPARE(test_support::awaitTask(client.get(server.baseUrl() + "/player.json?a=1", {})).body,
            QByteArray("1"));
        QCOMPARE(
            test_support::awaitTask(client.get(server.baseUrl() + "/player.json?a=2", {})).statusCode, 500);
        QCOMPARE(
            test_support::awaitTask(client.get(server.baseUrl() + "/player.json?a=3", {})).statusCode, 500);
        const QList<FakeHttpRequest> requests = server.requests();
        QCOMPARE(requests.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(requests.at(i).order, i + 1);
            QCOMPARE(requests.at(i).query, "a=" + QByteArray::number(i + 1));
        }
    }

    void factoryTakesTimeoutFromDeployment()
    {
        TestHome home;
        QCOMPARE(MyHttpOverrides::createHttpClient().timeoutMs(), 30000);
        const QString path = home.path() + QStringLiteral("/deployment.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[http]\ntimeout_ms=1000\n");
        file.close();
        qputenv("TARN_CONFIG", path.toUtf8());
        QCOMPARE(MyHttpOverrides::createHttpClient().timeoutMs(), 1000);
        qunsetenv("TARN_CONFIG");
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
