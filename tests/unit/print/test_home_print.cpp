// The home bloc's prints: one device, and the imported rows one after the other.
#include "bloc/bloc_home.h"
#include "fakes/await_task.h"
#include "fakes/fake_print_service.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "platform/store.h"

#include <QElapsedTimer>
#include <QtTest>

using test_support::awaitTask;

namespace {

} // namespace

// Drives BlocHome's print calls against a fake print service and reads the outcome from three
// places: the jobs the service received, the messages the bloc streamed, and the debug log. Each
// test gets a new home, store and bloc.
class TestHomePrint : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test. The store needs the home's documents folder, so the home is created
    // first, and the box is open before the bloc is built.
    void init()
    {
        home = std::make_unique<TestHome>();
        store::init(home->documents());
        store::openBox(QStringLiteral("hive-setting"));
        bloc = std::make_unique<BlocHome>();
        bloc->streamMessage().listen(bloc.get(), [this](const QString& text) { messages.append(text); });
    }

    // Takes things down in the reverse order: the bloc goes while the store is still open, and the
    // store closes before its folder's owner is destroyed. The messages are cleared because QtTest
    // uses one object for all test functions.
    void cleanup()
    {
        bloc.reset();
        messages.clear();
        store::closeAll();
        home.reset();
    }

    void printsOneDeviceFromTheDialogFields()
    {
        FakePrintService service;
        bloc->printUrl = service.url();
        DebugLogCapture log;
        awaitTask(bloc->printInformation(QStringLiteral("TARN0001"), QStringLiteral("123456"),
            QStringLiteral("452040123456789"), QStringLiteral("VIREL-ENC"), QStringLiteral("12VDC/1A"),
            QStringLiteral("https://192.168.11.102"), QStringLiteral("QUILLA")));
        // Polled, so a message delivered only after the task has finished still counts.
        QTRY_COMPARE(messages, QStringList { QStringLiteral("OK") });
        const auto jobs = FakePrintService::jobsOf(service.requests());
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(FakePrintService::rowText(jobs[0], "func2"), QStringLiteral("QUILLA"));
        QCOMPARE(FakePrintService::rowText(jobs[0], "func3"), QStringLiteral("Model: VIREL-ENC"));
        QCOMPARE(FakePrintService::rowText(jobs[0], "func15"), QStringLiteral("Input: 12VDC/1A"));
        QCOMPARE(FakePrintService::rowText(jobs[0], "func5"), QStringLiteral("https://192.168.11.102"));
        // The home screen logs the replies but neither the job nor its fonts.
        QVERIFY(log.anyStartsWith(QStringLiteral("printInformation 200 ")));
        QVERIFY(!log.anyStartsWith(QStringLiteral("{\"id\":1")));
        QVERIFY(!log.anyStartsWith(QStringLiteral(">>>>> PRINT font:")));
    }

    // Every reply is held back 150 ms, so the gaps between arrivals show whether a row waited for
    // the reply before it. Jobs sent together would arrive almost at the same time.
    void listPrintsEachRowAfterThePreviousReply()
    {
        FakePrintService service;
        bloc->printUrl = service.url();
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals;
        // The handler notes the arrival time when the request comes in, before the delay applies.
        service.server().route("POST", FakePrintService::jobPath, [&](const FakeHttpRequest&) {
            arrivals.append(clock.elapsed());
            FakeHttpReply reply = FakeHttpReply::json(200, "{\"jobId\":1}");
            reply.delayMs = 150;
            return reply;
        });
        // The third row repeats the first: duplicates are printed again, not merged, and the order
        // is kept.
        const QList<DeviceExcel> rows { { QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("11") },
            { QStringLiteral("B2"), QStringLiteral("2"), QStringLiteral("22") },
            { QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("11") } };
        awaitTask(bloc->printFromFile(
            rows, QStringLiteral("VIREL"), QStringLiteral("220VAC/50Hz"), QStringLiteral("ip"), QString()));
        const auto jobs = FakePrintService::jobsOf(service.requests());
        QCOMPARE(jobs.size(), 3);
        QStringList ids;
        for (const auto& job : jobs)
            ids.append(FakePrintService::rowText(job, "func11"));
        QCOMPARE(ids, (QStringList { QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("A1") }));
        QCOMPARE(FakePrintService::rowText(jobs[0], "func2"),
            QString()); // an empty manufacturer prints an empty title
        QCOMPARE(arrivals.size(), 3);
        // The limit is 140 rather than 150 to leave 10 ms for timer rounding. Arrivals at 5, 160
        // and 315 ms would pass with gaps of 155.
        QVERIFY2(arrivals[1] - arrivals[0] >= 140 && arrivals[2] - arrivals[1] >= 140, "jobs overlapped");
        QTRY_COMPARE(messages.size(), 3);
    }

    // Both ways of printing must still finish when the address is empty, or awaitTask would not
    // see them complete; they send no job and stream no message.
    void nothingIsSentWithoutAPrintUrl()
    {
        FakePrintService service;
        bloc->printUrl.clear();
        awaitTask(bloc->printInformation(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"),
            QStringLiteral("VIREL"), QStringLiteral("220VAC/50Hz"), QStringLiteral("ip"),
            QStringLiteral("QUILLA")));
        awaitTask(bloc->printFromFile({ { QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2") } },
            QStringLiteral("VIREL"), QStringLiteral("220VAC/50Hz"), QStringLiteral("ip"),
            QStringLiteral("QUILLA")));
        // Gives a late request or message time to show up before the checks that there is none.
        QTest::qWait(50);
        QVERIFY(service.requests().isEmpty());
        QVERIFY(messages.isEmpty());
    }

private:
    // Declared before the bloc, so it is also destroyed after it.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<BlocHome> bloc;
    // Texts streamed by the current test's bloc, in order of arrival.
    QStringList messages;
};

QTEST_GUILESS_MAIN(TestHomePrint)
#include "test_home_print.moc"
