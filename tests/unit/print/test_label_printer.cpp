/*
 * Sends label jobs to a fake print service and checks both the HTTP traffic and the texts that
 * come back. An exchange posts the job, posts the body of an accepted reply on to the status path,
 * and turns the outcome into one text for the reporter. printLabel comes before that step: it
 * loads the stored settings at each call and builds the job from them. A finished task is not
 * taken as proof that the status checks are over, so tests that expect them also wait for requests
 * or messages.
 */
#include "bloc/print/label_printer.h"
#include "entity/app_setting.h"
#include "fakes/fake_print_service.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "platform/store.h"

#include <QtTest>

using namespace label_print;
using Replies = QList<FakeHttpReply>;

namespace {

// The body need not be valid JSON; tests below pass plain words, HTML and an empty body to reach
// the failure paths.
FakeHttpReply reply(int status, const QByteArray& body)
{
    return FakeHttpReply::json(status, body);
}

// The count sets the number of posts: 2 gives one job and 4 gives the same job twice. The empty
// braces are the input and title fields, which this family does not take from the request.
LabelJob v3Job(int count)
{
    LabelSettings settings;
    settings.webPassword = QStringLiteral("pw1");
    return buildLabelJob(LabelFamily::TarnV3, settings,
        { QStringLiteral("TARN0001"), QStringLiteral("123456"), QStringLiteral("452040123456789"),
            QStringLiteral("192.168.11.102"), QStringLiteral("VIREL"), {}, {} },
        count);
}

// Although the count is 4, a Home job is posted once, so its exchange has at most one job and one
// status check.
LabelJob homeJob()
{
    return buildLabelJob(LabelFamily::Home, LabelSettings(),
        { QStringLiteral("TARN0001"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ip"),
            QStringLiteral("VIREL"), QStringLiteral("220VAC/50Hz"), QStringLiteral("QUILLA") },
        4);
}

// A bloc stand-in: owns the messages the exchange pushes.
struct Bloc {
    // This object marks the bloc's lifetime for the reporter. The callback captures this, so a
    // Bloc must stay where it is and outlive the exchange. It must not be copied either, because
    // the destructor deletes the object.
    QObject* object = new QObject;
    QStringList messages;
    ~Bloc() { delete object; }
    PrintReporter reporter(PrintTexts texts)
    {
        return { object, [this](const QString& text) { messages.append(text); }, texts };
    }
};

} // namespace

class TestLabelPrinter : public QObject {
    Q_OBJECT
private slots:
    void countFourPostsTheSameJobTwiceEachWithItsStatusCheck()
    {
        FakePrintService service;
        // Two different job numbers let each status check be matched with the job reply it came
        // from.
        service.setJobReplies({ reply(200, "{\"job\":1}"), reply(200, "{\"job\":2}") });
        Bloc bloc;
        DebugLogCapture log;
        const LabelJob job = v3Job(4);
        QCoro::waitFor(sendLabelJob(bloc.reporter(PrintTexts::Device), job, service.url()));
        // Four requests are two jobs and two status checks. The messages need a wait of their own,
        // because the service records a request before the client has handled its reply.
        QVERIFY(service.waitForRequests(4));
        QVERIFY(QTest::qWaitFor([&] { return bloc.messages.size() == 2; }));

        const auto requests = service.requests();
        QList<QByteArray> jobs;
        QList<QByteArray> checks;
        QSet<int> connections;
        for (const auto& request : requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            connections.insert(request.connection);
            if (request.path == FakePrintService::jobPath)
                jobs.append(request.body);
            else if (request.path == FakePrintService::statusPath)
                checks.append(request.body);
        }
        // Order is checked within each list and at both ends of the exchange. The second job and
        // the first status check may arrive in either order, so their places are left open.
        QCOMPARE(jobs, (QList<QByteArray> { job.text, job.text }));
        QCOMPARE(checks, (QList<QByteArray> { "{\"job\":1}", "{\"job\":2}" }));
        QCOMPARE(requests.first().body, job.text); // the first job goes before anything else
        QCOMPARE(requests.last().body, QByteArray("{\"job\":2}"));
        QCOMPARE(connections.size(), 4); // one connection per request
        for (const auto& request : requests)
            QCOMPARE(request.header("Connection"), QByteArray("close"));
        QCOMPARE(bloc.messages, (QStringList { QStringLiteral("print OK"), QStringLiteral("print OK") }));

        // The print header set, in order, on every request.
        for (const auto& request : requests) {
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
            QCOMPARE(request.header("Access-Control-Allow-Origin"), QByteArray("*"));
            QCOMPARE(request.header("Access-Control-Allow-Methods"),
                QByteArray("GET, POST, OPTIONS, PUT, PATCH, DELETE"));
            // indexOf gives -1 for a missing name, which would pass as coming before the others.
            // The value checks above rule that out, so they must stay along with the order checks.
            QStringList names;
            for (const auto& header : request.headers)
                names.append(QString::fromLatin1(header.first));
            QVERIFY(names.indexOf(QStringLiteral("Accept")) < names.indexOf(QStringLiteral("Content-Type")));
            QVERIFY(names.indexOf(QStringLiteral("Content-Type"))
                < names.indexOf(QStringLiteral("Access-Control-Allow-Origin")));
            QVERIFY(names.indexOf(QStringLiteral("Access-Control-Allow-Origin"))
                < names.indexOf(QStringLiteral("Access-Control-Allow-Methods")));
        }

        QVERIFY(log.contains(QStringLiteral(">>>>> PRINT font:16-20-30 model:VIREL")));
        // The log takes the masked form of the job. The next check looks for the password in the
        // whole log, which also covers lines written by other steps.
        QVERIFY(log.contains(job.maskedText));
        QVERIFY(!log.anyContains(QStringLiteral("pw1")));
        // Both log lines end with the HTTP status and the reply body. No status replies were set
        // in this test, so the OK result is the fake service's default answer.
        QVERIFY(log.contains(QStringLiteral("printInformation 200 {\"job\":1}")));
        QVERIFY(log.contains(QStringLiteral("checkPrintStatus 200 {\"Result\":\"OK\"}")));
    }

    void reportsEachOutcome_data()
    {
        QTest::addColumn<bool>("home");
        QTest::addColumn<Replies>("jobReplies");
        QTest::addColumn<Replies>("statusReplies");
        QTest::addColumn<bool>("serviceDown");
        QTest::addColumn<int>("requestCount");
        QTest::addColumn<QString>("message"); // a prefix where the text is the failure's own

        // A job reply that leads on to the status check. Rows that are about the check share it
        // and vary the status reply alone.
        const Replies accepted { reply(200, "{\"job\":1}") };
        const Replies ok { reply(200, "{\"Result\":\"OK\"}") };
        // Each outcome runs with both sets of texts, since the Home and device wordings differ.
        // For a refused job the device text quotes the status code, 500, while the Home text ends
        // in a plain http.
        for (const bool home : { false, true }) {
            auto name = [&](const char* what) { return QByteArray(home ? "home: " : "device: ") + what; };
            // One request in total: a refused job must not be followed by a status check.
            QTest::newRow(name("job refused")) << home << Replies { reply(500, "no") } << ok << false << 1
                                               << (home ? "print error http" : "print error 500");
            QTest::newRow(name("status OK"))
                << home << accepted << ok << false << 2 << (home ? "OK" : "print OK");
            // Here the device text quotes the reply body, busy, and not the status code.
            QTest::newRow(name("status refused"))
                << home << accepted << Replies { reply(500, "busy") } << false << 2
                << (home ? "print check status error http" : "print status error busy");
            // The prepared replies go unused, because the service is stopped before the job is
            // sent and no request reaches it.
            QTest::newRow(name("service down"))
                << home << accepted << ok << true << 0
                << (home ? "print Connection refused" : "print error Connection refused");
            // The expected prefix ends in a blank because the parser's own wording follows it. The
            // test then also demands that some text comes after the prefix.
            QTest::newRow(name("status not JSON"))
                << home << accepted << Replies { reply(200, "<html>") } << false << 2
                << (home ? "print check status " : "print status error ");
            // A number in Result is turned into text, so 3 is shown as it stands on Home and as
            // print 3 on a device.
            QTest::newRow(name("result not a text"))
                << home << accepted << Replies { reply(200, "{\"Result\":3}") } << false << 2
                << (home ? "3" : "print 3");
        }
    }

    void reportsEachOutcome()
    {
        QFETCH(bool, home);
        QFETCH(Replies, jobReplies);
        QFETCH(Replies, statusReplies);
        QFETCH(bool, serviceDown);
        QFETCH(int, requestCount);
        QFETCH(QString, message);

        FakePrintService service;
        service.setJobReplies(jobReplies);
        service.setStatusReplies(statusReplies);
        // The address is read while the service is still listening. Stopping it afterwards leaves
        // a real local port that refuses the connection.
        const QString url = service.url();
        if (serviceDown)
            service.stop();
        Bloc bloc;
        QCoro::waitFor(sendLabelJob(
            bloc.reporter(home ? PrintTexts::Home : PrintTexts::Device), home ? homeJob() : v3Job(2), url));
        QVERIFY(QTest::qWaitFor([&] { return !bloc.messages.isEmpty(); }));
        QTest::qWait(50); // a status check, if one were wrongly sent, would arrive by now
        QCOMPARE(service.requests().size(), requestCount);
        // One job was posted, so exactly one text must arrive. Both a missing report and a second
        // one for the same job fail here.
        QCOMPARE(bloc.messages.size(), 1);
        QVERIFY2(bloc.messages.first().startsWith(message), qPrintable(bloc.messages.first()));
        if (message.endsWith(u' '))
            QVERIFY(bloc.messages.first().size() > message.size());
    }

    void aFailedFirstPostSendsNoSecond()
    {
        FakePrintService service;
        const QString url = service.url();
        service.stop();
        Bloc bloc;
        QCoro::waitFor(sendLabelJob(bloc.reporter(PrintTexts::Device), v3Job(4), url));
        // A count of 4 would report twice if the second post were tried. The single message shows
        // that a failed connection ends the run.
        QCOMPARE(bloc.messages.size(), 1);

        // A refused first job does not stop the second.
        FakePrintService refusing;
        // One prepared reply answers both posts. Exactly two requests then means that both jobs
        // went out and neither was followed by a status check.
        refusing.setJobReplies({ reply(500, "") });
        Bloc second;
        QCoro::waitFor(sendLabelJob(second.reporter(PrintTexts::Device), v3Job(4), refusing.url()));
        QCOMPARE(refusing.requests().size(), 2);
        QCOMPARE(second.messages,
            (QStringList { QStringLiteral("print error 500"), QStringLiteral("print error 500") }));
    }

    void statusCheckSendsTheReplyBodyAsItIs()
    {
        FakePrintService service;
        service.setJobReplies({ reply(200, "") });
        Bloc bloc;
        // A print URL ending in a slash is used as it is.
        QCoro::waitFor(sendLabelJob(bloc.reporter(PrintTexts::Device), v3Job(2), service.url() + u'/'));
        QVERIFY(service.waitForRequests(2));
        // The slash that ends the print URL and the one that starts /checkStatus are both kept,
        // hence the double slash in the path.
        QCOMPARE(service.requests().at(1).path, QByteArray("/WebPrintSDK/bixolon-tx403//checkStatus"));
        // An empty job reply is still passed on as an empty body; it neither stops the check nor
        // gets replaced.
        QCOMPARE(service.requests().at(1).body, QByteArray());
    }

    void familiesReadTheStoredSettingsAtEachPrint()
    {
        // Gives the store a directory for this test. The store is closed at the end while home
        // still exists.
        TestHome home;
        store::init(home.documents());
        Box* box = store::openBox(QStringLiteral("hive-setting"));
        FakePrintService service;
        Bloc bloc;
        // Returns the arguments of a row from the latest job, since each matching request
        // overwrites the one before. A print's requests must therefore have arrived before this is
        // called, which the QTRY_COMPARE lines ensure.
        auto jobRow = [&](const char* key) {
            QByteArray body;
            for (const auto& request : service.requests()) {
                if (request.path == FakePrintService::jobPath)
                    body = request.body;
            }
            return decodeJsonObject(body).at("functions").at(key).begin().value();
        };

        // With nothing stored, the default record is stored and printed with.
        DebugLogCapture log;
        QCoro::waitFor(printLabel(bloc.reporter(PrintTexts::Device), LabelFamily::TarnV3,
            { QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ip"),
                QStringLiteral("VIREL CP"), {}, {} },
            service.url(), 2));
        // Each print that goes through here adds one job and one status check, so the expected
        // total grows by two: 2, 4, 6, 8 and 10.
        QTRY_COMPARE(service.requests().size(), 2);
        QCOMPARE(box->get(QStringLiteral("hive-setting")), jsonText(AppSetting::defaultJson()));
        // The default record's model, VIREL, wins over the page's VIREL CP. Once the stored model
        // is emptied below, the same request prints VIREL CP.
        QCOMPARE(jobRow("func3").at(0), "Model: VIREL");

        // print_font_1 ends up as the body size and print_font_4 as the font name. The sizes for
        // model and title keep their defaults, so the title below is still 30.
        AppSetting setting = AppSetting::defaultRecord();
        setting.print_font_1 = 18;
        setting.print_font_4 = QStringLiteral("Tahoma");
        setting.manufactor = QStringLiteral("ACME");
        setting.model = QString();
        setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw9"));
        app_setting::save(setting);
        QCoro::waitFor(printLabel(bloc.reporter(PrintTexts::Device), LabelFamily::TarnV3,
            { QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ip"),
                QStringLiteral("VIREL CP"), {}, {} },
            service.url(), 2));
        QTRY_COMPARE(service.requests().size(), 4);
        // This family takes the manufacturer from the stored settings but keeps Roboto, although
        // Tahoma is stored.
        QCOMPARE(jobRow("func2"), OrderedJson::parse(R"(["ACME",5,15,"Roboto",30,0,0,1,0,0])"));
        QCOMPARE(jobRow("func7").at(0), "Password: pw9");
        QVERIFY(!log.anyContains(QStringLiteral("pw9")));
        QCOMPARE(jobRow("func3").at(0), "Model: VIREL CP");
        // Argument 4 of a text row is its size, here the stored 18 in place of the default 16.
        QCOMPARE(jobRow("func4").at(4), 18);

        QCoro::waitFor(printLabel(bloc.reporter(PrintTexts::Device), LabelFamily::HtnBrask,
            { QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ip"),
                QStringLiteral("VIREL"), {}, {} },
            service.url(), 2));
        QTRY_COMPARE(service.requests().size(), 6);
        // The reverse of the v3 label: the stored font is used, with Black added, while the title
        // stays QUILLA although ACME is stored.
        QCOMPARE(jobRow("func2"), OrderedJson::parse(R"(["QUILLA",5,15,"Tahoma Black",30,0,0,0,0,0])"));

        // A change applies to the next label; the legacy encoder's sizes never follow.
        setting.print_font_1 = 12;
        app_setting::save(setting);
        QCoro::waitFor(printLabel(bloc.reporter(PrintTexts::Device), LabelFamily::TarnENC,
            { QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ip"), {}, {},
                {} },
            service.url(), 2));
        QTRY_COMPARE(service.requests().size(), 8);
        // The stored body size is now 12, yet this row keeps 16. The model row is just as fixed
        // and prints VIREL-ENC for a request without a model.
        QCOMPARE(jobRow("func4").at(4), 16);
        QCOMPARE(jobRow("func3").at(0), "Model: VIREL-ENC");
        // A count of 0 still posts one job for this family, which with its status check brings the
        // total from 8 to 10. It does follow the stored body size, 12.
        QCoro::waitFor(printLabel(bloc.reporter(PrintTexts::Device), LabelFamily::TarnV2,
            { QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ip"),
                QStringLiteral("VIREL"), {}, {} },
            service.url(), 0));
        QTRY_COMPARE(service.requests().size(), 10);
        QCOMPARE(jobRow("func4").at(4), 12);

        // Settings that cannot be decoded stop the print before anything is sent.
        box->put(QStringLiteral("hive-setting"), QStringLiteral("{"));
        QCoro::waitFor(printLabel(bloc.reporter(PrintTexts::Device), LabelFamily::EncV3,
            { QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("ip"),
                QStringLiteral("VIREL"), {}, {} },
            service.url(), 4));
        // Gives a wrongly sent request time to arrive. The total must stay at 10, and the log line
        // tells why nothing was printed.
        QTest::qWait(50);
        QCOMPARE(service.requests().size(), 10);
        QVERIFY(log.anyStartsWith(QStringLiteral("print settings unreadable: ")));
        store::closeAll();
    }

    void textsAreDroppedOnceTheBlocIsGone()
    {
        FakePrintService service;
        QStringList messages;
        auto* object = new QObject;
        PrintReporter reporter { object, [&](const QString& text) { messages.append(text); },
            PrintTexts::Device };
        // The task is under way before the object is deleted and is awaited after that, so the
        // replies come back to a reporter whose object is gone.
        auto task = sendLabelJob(reporter, v3Job(4), service.url());
        delete object; // the page closes while the job is in flight
        QCoro::waitFor(task);
        // Both jobs and both status checks still go out. Losing the bloc silences the texts but
        // does not cancel the print.
        QVERIFY(service.waitForRequests(4));
        QTest::qWait(50);
        QVERIFY(messages.isEmpty());
    }
};

// The application object made here supplies the event loop that the coroutines and the local HTTP
// traffic run on.
QTEST_GUILESS_MAIN(TestLabelPrinter)
#include "test_label_printer.moc"
