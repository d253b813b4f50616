#include "fakes/test_env.h"
#include "platform/app_paths.h"
#include "platform/debug_log.h"
#include "platform/log_secrets.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Sends stderr, where the log goes, to a file of the test's own while it lives.
class StderrToFile {
public:
    StderrToFile()
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrToFile() { restore(); }
    bool isOpen() const { return m_saved >= 0; }
    // What was written, stderr put back first.
    QByteArray written()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestDebugLog : public QObject {
    Q_OBJECT
private slots:
    void capturesEachLineInOrder()
    {
        DebugLogCapture outer;
        debugLog(QStringLiteral("first"));
        {
            DebugLogCapture inner;
            debugLog(QStringLiteral("thêm thiết bị lỗi x"));
            QCOMPARE(inner.lines(), QStringList { QStringLiteral("thêm thiết bị lỗi x") });
        }
        QCOMPARE(
            outer.lines(), (QStringList { QStringLiteral("first"), QStringLiteral("thêm thiết bị lỗi x") }));
        QVERIFY(outer.anyStartsWith(QStringLiteral("thêm")));
    }

    // A batch reads like the same lines logged one by one: in captures and on stderr.
    void writesGatheredLinesAsSeparateLines()
    {
        StderrToFile output;
        QVERIFY(output.isOpen());
        DebugLogCapture log;
        debugLog(QStringLiteral("data"));
        DebugLogLines lines;
        lines.append({ u">>>", u"TARN0001", u"-", u"", u"-", u"4520" });
        lines.append({});
        lines.append({ u"ghi chú" });
        debugLogLines(lines);
        debugLogLines(DebugLogLines());
        debugLog(QStringLiteral("after"));
        const QByteArray written = output.written();

        const QStringList expected { QStringLiteral("data"), QStringLiteral(">>>TARN0001--4520"), QString(),
            QStringLiteral("ghi chú"), QStringLiteral("after") };
        QCOMPARE(log.lines(), expected);
        QCOMPARE(QString::fromUtf8(written), expected.join(u'\n') + u'\n');
    }

    // Whichever call writes a line, the password of a URL in it is masked, on stderr as in the
    // captures; the other lines of a batch are written as they stand.
    void masksUrlPasswordsInEveryLine()
    {
        StderrToFile output;
        QVERIFY(output.isOpen());
        DebugLogCapture log;
        debugLog(QStringLiteral("http://admin:Dv9pass@127.0.0.2:40571/index.json"));
        debugLogLines(
            { QStringLiteral("ops@radio.example"), QStringLiteral("GET icecast://source:Sb7@h:1724/m") });
        DebugLogLines lines;
        lines.append({ u">>>", u"https://u:pw-3@h/x" });
        lines.append({ u"http://h/a", u" by a@b" });
        debugLogLines(lines);
        const QByteArray written = output.written();

        const QStringList expected { QStringLiteral("http://admin:********@127.0.0.2:40571/index.json"),
            QStringLiteral("ops@radio.example"), QStringLiteral("GET icecast://source:********@h:1724/m"),
            QStringLiteral(">>>https://u:********@h/x"), QStringLiteral("http://h/a by a@b") };
        QCOMPARE(log.lines(), expected);
        QCOMPARE(QString::fromUtf8(written), expected.join(u'\n') + u'\n');
    }

    // A held value is masked before the URL rule reads the line, so a password that rule would
    // cut short at a blank or a quote never leaves a piece standing; on stderr as in the captures,
    // through each call.
    void masksHeldSecretsBeforeUrls()
    {
        const QStringList held { QStringLiteral("2024 Qspring"), QStringLiteral("Qmy /Qpw"),
            QStringLiteral("Qpa@Qss Qword"), QStringLiteral("QXa'QXb") };
        const QStringList lines { QStringLiteral(
                                      "GET http://admin:2024 Qspring@127.0.0.2:8080/index.json 200"),
            QStringLiteral("GET http://admin:Qmy /Qpw@127.0.0.2:8080/index.json 200"),
            QStringLiteral("GET http://admin:Qpa@Qss Qword@127.0.0.2:8080/index.json 200"),
            QStringLiteral("tarnp_stream 'icecast://source:QXa'\\''QXb@h.lan:1724/live' 600") };
        const QStringList expected { QStringLiteral(
                                         "GET http://admin:********@127.0.0.2:8080/index.json 200"),
            QStringLiteral("GET http://admin:********@127.0.0.2:8080/index.json 200"),
            QStringLiteral("GET http://admin:********@127.0.0.2:8080/index.json 200"),
            QStringLiteral("tarnp_stream 'icecast://source:********@h.lan:1724/live' 600") };
        log_secrets::hold(log_secrets::Holder::SettingRecord, { held, {} });
        StderrToFile output;
        QVERIFY(output.isOpen());
        DebugLogCapture log;
        for (const QString& line : lines)
            debugLog(line);
        debugLogLines(lines);
        DebugLogLines gathered;
        for (const QString& line : lines)
            gathered.append({ line });
        debugLogLines(gathered);
        const QByteArray written = output.written();
        log_secrets::hold(log_secrets::Holder::SettingRecord, {});

        const QStringList all = expected + expected + expected;
        QCOMPARE(log.lines(), all);
        QCOMPARE(QString::fromUtf8(written), all.join(u'\n') + u'\n');
    }

    // The worker that makes large MQTT records logs while a test reads the capture: each reading
    // is a whole list, in order, however the lines being added move it.
    void readsWhileAnotherThreadLogs()
    {
        constexpr int count = 20000;
        const auto line = [](qsizetype i) { return QStringLiteral("line %1").arg(i); };
        StderrToFile output;
        QVERIFY(output.isOpen());
        DebugLogCapture log;
        std::thread writer([&line] {
            for (int i = 0; i < count; ++i)
                debugLog(line(i));
        });
        qsizetype seen = 0;
        bool whole = true;
        for (int reading = 0; seen < count && whole; ++reading) {
            const QStringList lines = log.lines();
            whole = lines.size() >= seen && (lines.isEmpty() || lines.last() == line(lines.size() - 1));
            // The searches go through every line: now and then.
            if (reading % 64 == 0)
                whole = whole && !log.contains(line(count)) && !log.anyStartsWith(QStringLiteral("x"))
                    && !log.anyContains(QStringLiteral("x"));
            seen = lines.size();
        }
        writer.join();
        QVERIFY2(whole, qPrintable(QStringLiteral("a reading after %1 lines was not whole").arg(seen)));
        QCOMPARE(log.lines().size(), count);
    }

    void documentsFollowHome()
    {
        TestHome home;
        QCOMPARE(
            QDir(app_paths::documentsDirectory()).canonicalPath(), QDir(home.documents()).canonicalPath());
        qputenv("TARN_DOCUMENTS_DIR", home.path().toUtf8() + "/portable");
        QCOMPARE(app_paths::documentsDirectory(), home.path() + QStringLiteral("/portable"));
        qunsetenv("TARN_DOCUMENTS_DIR");
    }
};

QTEST_GUILESS_MAIN(TestDebugLog)
#include "test_debug_log.moc"
