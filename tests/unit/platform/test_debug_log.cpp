#include "fakes/test_env.h"
#include "platform/app_paths.h"
#include "platform/debug_log.h"
#include "platform/log_cut.h"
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

    // Every line over 64 KiB, in UTF-8 as it is written, is written as its first 64 KiB (to the
    // last whole character) and a note with its whole size, by each call, on stderr as in the
    // captures; a held value the cut would split is masked whole, and a URL's password it cuts
    // short is masked too.
    void cutsEveryLineOver64KiB_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("written");
        constexpr qsizetype whole = 64 * 1024;
        const auto note
            = [](qsizetype bytes) { return QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(bytes); };
        const QString a(whole, u'a');
        QTest::newRow("64 KiB is whole") << a << a;
        QTest::newRow("one byte more is cut") << a + u'b' << a + note(whole + 1);
        const QString record = QStringLiteral("{\"msg\":\"") + QString(8 << 20, u'x') + QStringLiteral("\"}");
        QTest::newRow("an MQTT message of 8 MiB")
            << QStringLiteral("MQTT MESSAGE ") + record
            << (QStringLiteral("MQTT MESSAGE ") + record).first(whole) + note(13 + record.size());
        // Sizes in UTF-8: "é" takes two bytes, "ệ" three, "😀" four (a surrogate pair), an
        // unpaired surrogate one ("?").
        QTest::newRow("before a character it would split")
            << QString(whole - 1, u'a') + QStringLiteral("ébc") << QString(whole - 1, u'a') + note(whole + 3);
        QTest::newRow("after a whole character") << QString(whole - 3, u'a')
                + QStringLiteral("ệbc") << QString(whole - 3, u'a') + QStringLiteral("ệ") + note(whole + 2);
        QTest::newRow("before a surrogate pair") << QString(whole - 2, u'a') + QStringLiteral("\U0001F600b")
                                                 << QString(whole - 2, u'a') + note(whole + 3);
        // Fewer than 64 Ki characters, but 65,538 bytes.
        QTest::newRow("Vietnamese, counted in bytes")
            << QString(whole / 3 + 1, u'ệ') << QString(whole / 3, u'ệ') + note(whole + 2);
        QTest::newRow("an unpaired surrogate") << QString(whole - 1, u'a') + QChar(0xDC00)
                + QStringLiteral("b\U0001F600") << QString(whole - 1, u'a') + QChar(0xDC00) + note(whole + 5);
        // The cut falls inside a password: none of it shows; one before the cut is masked as always.
        QTest::newRow("a URL's password cut short") << QString(whole - 35, u'a')
                + QStringLiteral(" http://ops:Pw1@h/x http://admin:Secret9@10.0.0.1/live")
                                                    << QString(whole - 35, u'a')
                + QStringLiteral(" http://ops:********@h/x http://admin:********") + note(whole + 19);
        QTest::newRow("a held value split by the cut")
            << QString(whole - 8, u'a') + QStringLiteral(" pw=Qspring2024 rest")
            << QString(whole - 8, u'a') + QStringLiteral(" pw=********") + note(whole + 12);
        QTest::newRow("a held value percent-encoded, split by the cut")
            << QString(whole - 13, u'a') + QStringLiteral(" pw=Qspring%20Qw rest")
            << QString(whole - 13, u'a') + QStringLiteral(" pw=********") + note(whole + 8);
        QTest::newRow("a held value before the cut")
            << QString(whole - 15, u'a') + QStringLiteral(" pw=Qspring2024 rest")
            << QString(whole - 15, u'a') + QStringLiteral(" pw=********") + note(whole + 5);
        // A held value in a URL's login that the URL rule alone would end at its blank, after its
        // "@", leaving the rest standing.
        QTest::newRow("a held value in a URL before the cut")
            << QString(whole - 36, u'a') + QStringLiteral(" http://u:Qpa@Qss Qword@h/x ") + QString(100, u'b')
            << QString(whole - 36, u'a') + QStringLiteral(" http://u:********@h/x ") + QString(8, u'b')
                + note(whole + 92);
    }
    void cutsEveryLineOver64KiB()
    {
        QFETCH(QString, line);
        QFETCH(QString, written);
        log_secrets::hold(log_secrets::Holder::SettingRecord,
            { { QStringLiteral("Qspring2024"), QStringLiteral("Qspring Qw"),
                  QStringLiteral("Qpa@Qss Qword") },
                {} });
        StderrToFile output;
        QVERIFY(output.isOpen());
        DebugLogCapture log;
        debugLog(line);
        debugLogLines({ QStringLiteral("before"), line, QStringLiteral("after") });
        DebugLogLines gathered;
        gathered.append({ u"before" });
        gathered.append({ line });
        gathered.append({ u"after" });
        debugLogLines(gathered);
        const QByteArray stderrText = output.written();
        log_secrets::hold(log_secrets::Holder::SettingRecord, {});

        const QStringList expected { written, QStringLiteral("before"), written, QStringLiteral("after"),
            QStringLiteral("before"), written, QStringLiteral("after") };
        QCOMPARE(log.lines(), expected);
        QCOMPARE(stderrText, (expected.join(u'\n') + u'\n').toUtf8());
    }

    // A reply body after its read's name and status: up to 64 KiB whole, though the line is longer;
    // past that cut to 64 KiB with the body's own size. The same long text written as a line is cut
    // as a line, with the line's size, and a body that only ends as a cut one does is no cut body.
    void aBodyIsBoundedByItsOwnCut()
    {
        DebugLogCapture log;
        const QByteArray whole(64 * 1024, 'w');
        debugLogBody(QStringLiteral("getPlayer 200 - "), whole);
        const QByteArray large(32 << 20, 'a');
        debugLogBody(QStringLiteral("getPlayer 200 - "), large);
        const QString cut = QString(64 * 1024, u'a') + QStringLiteral(" [cut to 64 KiB of 33554432 bytes]");
        debugLog(QStringLiteral("getPlayer 200 - ") + cut);
        const QByteArray forged = QByteArray(70000, 'b') + " [cut to 64 KiB of 33554432 bytes]";
        debugLogBody(QStringLiteral("reset default 302 "), forged);
        debugLog(QStringLiteral("reset default 302 ") + QString::fromLatin1(forged));
        QCOMPARE(log.lines(),
            (QStringList { QStringLiteral("getPlayer 200 - ") + QString::fromLatin1(whole),
                QStringLiteral("getPlayer 200 - ") + cut,
                QStringLiteral("getPlayer 200 - ") + QString(64 * 1024 - 16, u'a')
                    + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(16 + cut.size()),
                QStringLiteral("reset default 302 ") + QString(64 * 1024, u'b')
                    + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(forged.size()),
                QStringLiteral("reset default 302 ") + QString(64 * 1024 - 18, u'b')
                    + QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(18 + forged.size()) }));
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
