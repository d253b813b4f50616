#include "fakes/test_env.h"
#include "platform/app_paths.h"
#include "platform/debug_log.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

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
            QCOMPARE(inner.lines(), QStringList{QStringLiteral("thêm thiết bị lỗi x")});
        }
        QCOMPARE(outer.lines(), (QStringList{QStringLiteral("first"), QStringLiteral("thêm thiết bị lỗi x")}));
        QVERIFY(outer.anyStartsWith(QStringLiteral("thêm")));
    }

    void documentsFollowHome()
    {
        TestHome home;
        QCOMPARE(QDir(app_paths::documentsDirectory()).canonicalPath(), QDir(home.documents()).canonicalPath());
        qputenv("TARN_DOCUMENTS_DIR", home.path().toUtf8() + "/portable");
        QCOMPARE(app_paths::documentsDirectory(), home.path() + QStringLiteral("/portable"));
        qunsetenv("TARN_DOCUMENTS_DIR");
    }
};

QTEST_GUILESS_MAIN(TestDebugLog)
#include "test_debug_log.moc"
