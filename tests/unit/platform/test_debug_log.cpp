#include "fakes/test_env.h"
#include "platform/app_paths.h"
#include "platform/debug_log.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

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
        QTemporaryFile file;
        QVERIFY(file.open());
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        dup2(file.handle(), STDERR_FILENO);
        DebugLogCapture log;
        debugLog(QStringLiteral("data"));
        DebugLogLines lines;
        lines.append({ u">>>", u"TARN0001", u"-", u"", u"-", u"4520" });
        lines.append({});
        lines.append({ u"ghi chú" });
        debugLogLines(lines);
        debugLogLines(DebugLogLines());
        debugLog(QStringLiteral("after"));
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);

        const QStringList expected { QStringLiteral("data"), QStringLiteral(">>>TARN0001--4520"), QString(),
            QStringLiteral("ghi chú"), QStringLiteral("after") };
        QCOMPARE(log.lines(), expected);
        file.seek(0);
        QCOMPARE(QString::fromUtf8(file.readAll()), expected.join(u'\n') + u'\n');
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
