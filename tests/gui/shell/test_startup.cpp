// Start-up: its order and log lines, the three boxes, the window, and a store that cannot open.

#include "bloc/bloc_home.h"
#include "fakes/test_env.h"
#include "page/home/home_page.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "widgets/buttons.h"
#include "widgets/router.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { store::closeAll(); }

    // Before any start that loads the player: the library stays loaded for the process.
    void missingPlayerLibraryStopsStartUp();
    void firstStartCreatesTheBoxesAndShowsHome();
    void storeThatCannotOpenStopsStartUp();
};

void TestStartup::missingPlayerLibraryStopsStartUp()
{
    TestHome home;
    qputenv("LIBMPV_LIBRARY_PATH", QFile::encodeName(home.path() + QStringLiteral("/no-such-libmpv.so")));
    DebugLogCapture log;
    startup::Result started = startup::start();
    qunsetenv("LIBMPV_LIBRARY_PATH");
    QVERIFY(!started.app);
    QVERIFY2(started.error.contains(QStringLiteral("libmpv")), qPrintable(started.error));
    QVERIFY(!log.anyStartsWith(QStringLiteral("Router path ")));
    // The store was opened before the player, as the order says.
    QVERIFY(QFile::exists(home.documents() + QStringLiteral("/hive-subscription.hive")));
}

void TestStartup::firstStartCreatesTheBoxesAndShowsHome()
{
    TestHome home;
    DebugLogCapture log;
    startup::Result started = startup::start();
    QVERIFY2(started.app, qPrintable(started.error));
    MyApp* app = started.app.get();
    app->show();

    const QStringList lines = log.lines();
    QCOMPARE(lines.first(), QStringLiteral("hive path ") + home.documents());
    for (const char* name : { "hive-setting", "hive-mqtt", "hive-subscription" }) {
        const QString base = home.documents() + QLatin1Char('/') + QString::fromLatin1(name);
        QVERIFY2(QFile::exists(base + QString::fromLatin1(Box::kDataExtension)), name);
        QVERIFY2(QFile::exists(base + QStringLiteral(".lock")), name);
    }
    const QStringList hook = lines.filter(QStringLiteral("Router path "));
    QCOMPARE(hook,
        (QStringList { QStringLiteral("Router path / check validate token"),
            QStringLiteral("Router path /home check validate token") }));
    QVERIFY(log.contains(QStringLiteral("Run BlocHome")));
    QCOMPARE(app->router()->location(), QStringLiteral("/home"));
    QVERIFY(app->findChild<HomePage*>());
    QCOMPARE(app->windowTitle(), QStringLiteral("TARN Tool 1.7.4"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("TARN Tool"));
    const auto tiles = app->findChildren<ButtonActionCustom*>();
    QCOMPARE(tiles.size(), 15);
    for (auto* tile : tiles)
        QVERIFY(tile->isEnabled());
}

void TestStartup::storeThatCannotOpenStopsStartUp()
{
    TestHome home;
    // A directory where the second box's data file should be: the box cannot be read.
    QVERIFY(QDir().mkpath(
        home.documents() + QStringLiteral("/hive-mqtt") + QString::fromLatin1(Box::kDataExtension)));
    DebugLogCapture log;
    startup::Result started = startup::start();
    QVERIFY(!started.app);
    QVERIFY2(started.error.contains(QStringLiteral("hive-mqtt")), qPrintable(started.error));
    // Nothing ran after the store: no window, no router, no bloc.
    QVERIFY(!log.anyStartsWith(QStringLiteral("Router path ")));
    QVERIFY(!log.contains(QStringLiteral("Run BlocHome")));
    QVERIFY(QFileInfo(home.documents() + QStringLiteral("/hive-mqtt.hive")).isDir());
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
