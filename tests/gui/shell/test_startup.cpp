// Start-up: its order and log lines, the three boxes, the window, and a store that cannot open.

#include "bloc/bloc_home.h"
#include "bloc/mqtt_profile_password.h"
#include "entity/app_setting.h"
#include "entity/mqtt_client_info.h"
#include "fakes/fake_print_service.h"
#include "fakes/test_env.h"
#include "page/home/home_page.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/credential_protection.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "widgets/buttons.h"
#include "widgets/router.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTest>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// Every file under `root` but the boxes' lock files (which come and go with the open boxes), with
// its permissions and a digest of its bytes.
QMap<QString, QString> filesUnder(const QString& root)
{
    QMap<QString, QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".lock")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        files.insert(path,
            QString::number(int(file.permissions()), 16) + QLatin1Char(' ')
                + QString::fromLatin1(
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    return files;
}

// A file's bytes and its inode: a compaction leaves the same bytes in a new file.
std::pair<QByteArray, ino_t> bytesAndInode(const QString& path)
{
    QFile file(path);
    struct stat st { };
    if (!file.open(QIODevice::ReadOnly) || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return { file.readAll(), st.st_ino };
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { store::closeAll(); }

    // Before any start that loads the player: the library stays loaded for the process.
    void unusablePlayerLibraryStopsStartUp_data();
    void unusablePlayerLibraryStopsStartUp();
    void firstStartCreatesTheBoxesAndShowsHome();
    void storeThatCannotOpenStopsStartUp();
    void storedRecordIsKept_data();
    void storedRecordIsKept();
    void passwordLeavesTheFilesAtStart_data();
    void passwordLeavesTheFilesAtStart();
    void lostCredentialKeyIsToldOnScreen();
};

void TestStartup::unusablePlayerLibraryStopsStartUp_data()
{
    QTest::addColumn<QString>("file"); // under HOME unless absolute
    QTest::addColumn<QByteArray>("contents"); // written there when not empty
    QTest::addColumn<QString>("reason"); // in the message
    // A start after an earlier one: the boxes, a settings record with a sealed credential and a
    // print address on a recording fake, and a key file that others may read (a read of the
    // record would take that access away).
    QTest::addColumn<bool>("recordStored");
    QTest::newRow("missing") << QStringLiteral("no-such-libmpv.so") << QByteArray() << QString() << false;
    QTest::newRow("not a library") << QStringLiteral("libmpv.so.2")
                                   << QByteArray("\x7f"
                                                 "ELF but cut short")
                                   << QString() << false;
    // A real library that the loader maps, without mpv's functions.
    Dl_info qtCore {};
    QVERIFY(dladdr(reinterpret_cast<void*>(&qVersion), &qtCore) && qtCore.dli_fname);
    const QString notLibmpv = QFile::decodeName(qtCore.dli_fname);
    const QString functionsMissing = QStringLiteral("not a usable libmpv (functions missing)");
    QTest::newRow("not libmpv") << notLibmpv << QByteArray() << functionsMissing << false;
    QTest::newRow("missing, record stored")
        << QStringLiteral("no-such-libmpv.so") << QByteArray() << QString() << true;
    QTest::newRow("not libmpv, record stored") << notLibmpv << QByteArray() << functionsMissing << true;
}

void TestStartup::unusablePlayerLibraryStopsStartUp()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QFETCH(bool, recordStored);
    TestHome home;
    const QString path = QDir::isAbsolutePath(file) ? file : home.path() + QLatin1Char('/') + file;
    if (!contents.isEmpty()) {
        QFile library(path);
        QVERIFY(library.open(QIODevice::WriteOnly));
        library.write(contents);
    }
    FakePrintService printService;
    QString recordText;
    if (recordStored) {
        store::init(home.documents());
        for (const char* name : { "hive-setting", "hive-mqtt", "hive-subscription" })
            store::openBox(QString::fromLatin1(name));
        AppSetting setting = AppSetting::defaultRecord();
        setting.print_url = printService.url();
        setting.setCredential(Credential::SshPassword, QStringLiteral("root-pw"));
        app_setting::save(setting);
        recordText = *store::box(QStringLiteral("hive-setting"))->get(QStringLiteral("hive-setting"));
        store::closeAll();
        QVERIFY(QFile::setPermissions(credential_protection::keyFilePath(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther));
    }
    const QMap<QString, QString> filesBefore = filesUnder(home.path());
    qputenv("LIBMPV_LIBRARY_PATH", QFile::encodeName(path));
    DebugLogCapture log;
    startup::Result started = startup::start();
    qunsetenv("LIBMPV_LIBRARY_PATH");
    QVERIFY(!started.app);
    QVERIFY2(started.error.startsWith(QStringLiteral("A required dependency is missing: the media player "
                                                     "library (libmpv) could not be loaded: ")
                 + path + QStringLiteral(": ")),
        qPrintable(started.error));
    QVERIFY2(started.error.contains(reason), qPrintable(started.error));
    QCOMPARE(log.lines().first(), QStringLiteral("hive path ") + home.documents());
    // The window was built while the library loaded, but no route ran: no page, no bloc, and the
    // boxes are as empty as the first start made them.
    QVERIFY(!log.anyStartsWith(QStringLiteral("Router path ")));
    QVERIFY(!log.contains(QStringLiteral("Run BlocHome")));
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    for (const char* name : { "hive-setting", "hive-mqtt", "hive-subscription" }) {
        const QStringList expected = recordStored && qstrcmp(name, "hive-setting") == 0
            ? QStringList { QStringLiteral("hive-setting") }
            : QStringList();
        QCOMPARE(store::box(QString::fromLatin1(name))->keys(), expected);
    }
    // The home page built during the load went with the window: nothing it started runs on.
    const QStringList linesAtStop = log.lines();
    QTest::qWait(500);
    QCOMPARE(log.lines(), linesAtStop);
    QVERIFY(printService.requests().isEmpty());
    if (recordStored) {
        QCOMPARE(
            *store::box(QStringLiteral("hive-setting"))->get(QStringLiteral("hive-setting")), recordText);
        QCOMPARE(filesUnder(home.path()), filesBefore);
    }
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
    QCOMPARE(*store::box(QStringLiteral("hive-setting"))->get(QStringLiteral("hive-setting")),
        jsonText(AppSetting::defaultJson()));
    QCOMPARE(app->findChild<HomePage*>()->bloc()->printUrl,
        QStringLiteral("http://localhost:18080/WebPrintSDK/bixolon-tx403"));
    const QStringList hook = lines.filter(QStringLiteral("Router path "));
    QCOMPARE(hook,
        (QStringList { QStringLiteral("Router path / check validate token"),
            QStringLiteral("Router path /home check validate token") }));
    // The home page was built while the library loaded; its bloc's own work ran with the route.
    QCOMPARE(lines.count(QStringLiteral("Run BlocHome")), 1);
    QVERIFY(lines.indexOf(QStringLiteral("Run BlocHome"))
        > lines.indexOf(QStringLiteral("Router path /home check validate token")));
    QCOMPARE(app->router()->location(), QStringLiteral("/home"));
    QCOMPARE(app->findChildren<HomePage*>().size(), 1);
    QCOMPARE(app->view()->pages().size(), 1);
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

void TestStartup::storedRecordIsKept_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printUrl");
    AppSetting custom = AppSetting::defaultRecord();
    custom.print_url = QString();
    QTest::newRow("empty print url") << jsonText(custom.toJson()) << QString();
    custom.print_url = QStringLiteral("http://127.0.0.1:1/print");
    QTest::newRow("own print url") << jsonText(custom.toJson()) << QStringLiteral("http://127.0.0.1:1/print");
    QTest::newRow("not JSON: left alone") << QStringLiteral("{broken") << QString();
    // An older record's streamback URL with nothing to take out, or that reads two ways.
    custom.streamback_url = QStringLiteral("icecast://source@10.0.0.5:8000/live");
    QTest::newRow("URL without a password") << jsonText(custom.toJson()) << custom.print_url;
    custom.streamback_url = QStringLiteral("icecast://source:2024/Zq9w@h.lan:1724/m");
    QTest::newRow("URL that reads two ways") << jsonText(custom.toJson()) << custom.print_url;
}

void TestStartup::storedRecordIsKept()
{
    QFETCH(QString, text);
    QFETCH(QString, printUrl);
    TestHome home;
    store::init(home.documents());
    Box* box = store::openBox(QStringLiteral("hive-setting"));
    box->put(QStringLiteral("hive-setting"), text);
    const std::pair<QByteArray, ino_t> fileBefore = bytesAndInode(box->dataPath());
    startup::Result started = startup::start();
    QVERIFY(started.app);
    BlocHome* bloc = started.app->findChild<HomePage*>()->bloc();
    QCOMPARE(bloc->printUrl, printUrl);
    QCOMPARE(*store::box(QStringLiteral("hive-setting"))->get(QStringLiteral("hive-setting")), text);
    QVERIFY(bytesAndInode(box->dataPath()) == fileBefore); // not even compacted
}

// A record an older version stored with the source password in its streamback URL, and a broker
// profile with its password in the clear: by the time the window can be shown, the source password
// has left the URL and every frame of the box file; the profile's stays until its next write.
// Or what a crash between a write and its compaction left (an older version killed there): the
// older frames still hold both, the latest ones no longer do (the source password sealed in its
// credential, the profile's sealed). Neither file then holds either.
void TestStartup::passwordLeavesTheFilesAtStart_data()
{
    QTest::addColumn<bool>("crashLeft");
    QTest::newRow("an older record") << false;
    QTest::newRow("left by a crash") << true;
}

void TestStartup::passwordLeavesTheFilesAtStart()
{
    QFETCH(bool, crashLeft);
    TestHome home;
    store::init(home.documents());
    Box* settings = store::openBox(QStringLiteral("hive-setting"));
    AppSetting record = AppSetting::defaultRecord();
    record.streamback_url = QStringLiteral("icecast://source:Cl34rPw@10.0.0.5:8000/live");
    app_setting::save(record);
    Box* profiles = store::openBox(QStringLiteral("hive-mqtt"));
    MqttClientInfo profile { QStringLiteral("broker"), QStringLiteral("id-b"), QStringLiteral("127.0.0.1"),
        1883, QStringLiteral("u"), QStringLiteral("PlainMq7pw"), false, false };
    profiles->put(profile.ClientId, jsonText(profile.toJson()));
    if (crashLeft) {
        QVERIFY(app_setting::takeSourcePassword(record, app_setting::SourceUrl::Stored));
        app_setting::save(record);
        profile.Password = *mqtt_profile_password::protect(profile.Password, profile.ClientId);
        profiles->put(profile.ClientId, jsonText(profile.toJson()));
    }

    startup::Result started = startup::start();
    QVERIFY(started.app);
    QCOMPARE(app_setting::load()->streamback_url, QStringLiteral("icecast://source@10.0.0.5:8000/live"));
    QCOMPARE(app_setting::load()->credential(Credential::IcecastSourcePassword), QStringLiteral("Cl34rPw"));
    const auto fileHolds = [](Box* box, const char* secret) {
        QFile file(box->dataPath());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(secret);
    };
    QVERIFY(!fileHolds(settings, "Cl34rPw"));
    QCOMPARE(fileHolds(profiles, "PlainMq7pw"), !crashLeft);
}

void TestStartup::lostCredentialKeyIsToldOnScreen()
{
    TestHome home;
    {
        startup::Result first = startup::start();
        QVERIFY2(first.app, qPrintable(first.error));
        AppSetting setting = *app_setting::load();
        setting.setCredential(Credential::SshPassword, QStringLiteral("root-pw"));
        app_setting::save(setting);
        store::closeAll();
    }
    // Another machine or user: the key that sealed the stored credential is gone.
    QVERIFY(QFile::remove(credential_protection::keyFilePath()));

    startup::Result started = startup::start();
    QVERIFY2(started.app, qPrintable(started.error));
    started.app->show();
    QCOMPARE(app_setting::load()->credential(Credential::SshPassword), QString());
    QTRY_VERIFY(Toast::current(started.app.get()));
    QCOMPARE(Toast::current(started.app.get())->text(), credential_protection::undecryptableNotice());
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
