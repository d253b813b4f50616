// The settings dialog: filling, validation before any change, own-server fields, store events,
// a failed write, credentials, and the login it starts.

#include "bloc/bloc_home.h"
#include "entity/app_setting.h"
#include "fakes/await_task.h"
#include "fakes/credential_key.h"
#include "fakes/fake_http_server.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/home/home_page.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "platform/streamback_url.h"
#include "utils/global_variable.h"
#include "utils/my_http_overrides.h"
#include "utils/setting_record.h"
#include "widgets/dialog_overlay.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // The tool's look, for the screenshot too.
    void initTestCase() { startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void init();
    void cleanup();

    void firstStartStoresTheDefaultRecord();
    void plainOkOnTheDefaultRecord();
    void everyFieldShowsItsMemberAndOkStoresItBack();
    void badNumberChangesNothing_data();
    void badNumberChangesNothing();
    void wholeFrequencyIsStoredAsReal();
    void ownServerFieldsShownOnceAreStored_data();
    void ownServerFieldsShownOnceAreStored();
    void storeEventRefillsOnlyUneditedFields();
    void failedWriteKeepsTheDialogOpen();
    void credentialsAreProtectedAndUsed();
    void unreadableStreambackUrlIsRefused();
    void streambackUrlIsSavedOnlyWhereADeviceCanUseIt_data();
    void streambackUrlIsSavedOnlyWhereADeviceCanUseIt();
    void olderStreambackUrlIsKeptUntilTyped_data();
    void olderStreambackUrlIsKeptUntilTyped();
    void olderStreambackPasswordLeavesTheFile_data();
    void olderStreambackPasswordLeavesTheFile();
    void droppedTokenOrLoginLeavesTheFile_data();
    void droppedTokenOrLoginLeavesTheFile();
    void undecryptableCredentialsStayUntilTypedAgain_data();
    void undecryptableCredentialsStayUntilTypedAgain();
    void pickedMediaIsShownAndStored();
    void longUrlLineCopiesWhole();
    void valueTooLongForItsFieldGoesBackWholeOrNotAtAll_data();
    void valueTooLongForItsFieldGoesBackWholeOrNotAtAll();
    void openingLogsIn();

private:
    QString stored() const
    {
        return *store::box(QStringLiteral("hive-setting"))->get(QStringLiteral("hive-setting"));
    }
    // The stored record without its sealed credentials: their random text may hold a short
    // secret's letters by chance, and holds none of its plain text.
    QString storedOutsideSealed() const
    {
        static const QRegularExpression sealed(QStringLiteral("\"(?:gcm1|dpapi1):[A-Za-z0-9+/=]*\""));
        return stored().replace(sealed, QStringLiteral("\"\""));
    }
    AppSetting record() const { return *app_setting::load(); }
    void open()
    {
        gui_find::click(gui_find::button(app.get(), QStringLiteral("settings")));
        QVERIFY(app->findChild<DialogOverlay*>());
    }
    QLineEdit* field(const char* name) const { return gui_find::field(app.get(), QString::fromUtf8(name)); }
    void type(const char* name, const QString& text)
    {
        QLineEdit* edit = field(name);
        QVERIFY2(edit, name);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The dialog on screen; one closed a moment ago may not have been deleted yet.
    DialogOverlay* overlay() const
    {
        for (DialogOverlay* shown : app->findChildren<DialogOverlay*>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    }
    void ok() { gui_find::click(gui_find::button(overlay(), QStringLiteral("OK"))); }
    static QString unreadableToast()
    {
        return QStringLiteral("Không đọc được URL streamback: trong mật khẩu, viết /\u00a0là\u00a0%2F, "
                              "?\u00a0là\u00a0%3F, #\u00a0là\u00a0%23, @\u00a0là\u00a0%40");
    }
    // After OK on a streamback URL the dialog cannot take: it says how to write one, stays open
    // with the text as typed, and the store keeps what it held.
    void refusedAsUnreadable(const QString& typed, const QString& before)
    {
        QTRY_VERIFY(Toast::current(app.get()));
        QCOMPARE(Toast::current(app.get())->text(), unreadableToast());
        QVERIFY(dialogOpen());
        QCOMPARE(field("streamback")->text(), typed);
        QCOMPARE(stored(), before);
    }
    bool dialogOpen() const { return overlay() != nullptr; }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<FakeHttpServer> admin;
    std::unique_ptr<TestDeployment> config;
    std::unique_ptr<MyApp> app;
};

void TestSettings::init()
{
    home = std::make_unique<TestHome>();
    admin = std::make_unique<FakeHttpServer>();
    QVERIFY(admin->listen());
    admin->route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
    config = std::make_unique<TestDeployment>(
        QMap<QString, QString> { { QStringLiteral("servers/admin_base_url"), admin->baseUrl() } });
    GlobalVariable::deviceAddress.clear();
    startup::Result started = startup::start();
    QVERIFY2(started.app, qPrintable(started.error));
    app = std::move(started.app);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
}

void TestSettings::cleanup()
{
    app.reset();
    store::testing::clearWriteFailure();
    store::closeAll();
    config.reset();
    admin.reset();
    home.reset();
}

void TestSettings::firstStartStoresTheDefaultRecord()
{
    QCOMPARE(stored(), jsonText(AppSetting::defaultJson()));
}

// With TARN_SCREENSHOT naming a file, the dialog as it opens is saved there.
void TestSettings::plainOkOnTheDefaultRecord()
{
    open();
    if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty()) {
        auto* overlay = app->findChild<DialogOverlay*>();
        QTRY_VERIFY(!overlay->content()->graphicsEffect()); // in its place
        gui_find::scrollClearOfText(overlay->content()->findChild<QScrollArea*>());
        QVERIFY(app->grab().save(path));
    }
    QVERIFY(gui_find::label(app.get(), QStringLiteral("Tải file lỗi !!!")));
    for (const char* text : { "size: 0", "-crc: 0", "-durattion: 0" })
        QVERIFY2(gui_find::label(app.get(), QString::fromUtf8(text)), text);
    QCOMPARE(field("tester")->text(), QStringLiteral("dorvik"));
    QCOMPARE(field("fm")->text(), QStringLiteral("106.0"));
    QCOMPARE(field("print font 4")->text(), QStringLiteral("Arial"));
    QVERIFY(gui_find::named<QRadioButton>(app.get(), QStringLiteral("QLF"))->isChecked());
    QVERIFY(!field("Address")); // own-server rows hidden with choice 0

    ok();
    QTRY_VERIFY(!dialogOpen());
    const AppSetting saved = record();
    QCOMPARE(saved.file_local_path, QString());
    QCOMPARE(saved.file_server_path, QString());
    // Never shown, so kept rather than emptied.
    QCOMPARE(saved.serverAddress, QStringLiteral("http://localhost"));
    QCOMPARE(saved.serverPort, 11883);
    QCOMPARE(saved.iotToken, QString());
    QCOMPARE(GlobalVariable::deviceAddress, QStringLiteral("192.168.11.102"));
}

void TestSettings::everyFieldShowsItsMemberAndOkStoresItBack()
{
    // A value of its own in every member and credential, so a field wired to the wrong one shows.
    AppSetting record = AppSetting::defaultRecord();
    record.tester = QStringLiteral("t1");
    record.device_ip = QStringLiteral("https://10.1.1.1");
    record.fm_freq = 99.5;
    record.fm_duration = 301;
    record.streamback_url = QStringLiteral("icecast://source@s.example:1724/x");
    record.streamback_duration = 302;
    record.print_url = QStringLiteral("http://p.example/x");
    record.print_font_1 = 11;
    record.print_font_2 = 12;
    record.print_font_3 = 13;
    record.print_font_4 = QStringLiteral("Mono");
    record.model = QStringLiteral("M7");
    record.manufactor = QStringLiteral("Q7");
    record.server = 1;
    record.serverAddress = QStringLiteral("http://own.example");
    record.serverPort = 1885;
    record.iotToken = QStringLiteral("tk7");
    const QList<QPair<const char*, Credential>> credentials { { "device user", Credential::DeviceWebUser },
        { "device password", Credential::DeviceWebPassword }, { "ssh password", Credential::SshPassword },
        { "sarn ssh password", Credential::SarnSshPassword }, { "admin user", Credential::AdminUser },
        { "admin password", Credential::AdminPassword }, { "v4 user", Credential::CloudUser },
        { "v4 password", Credential::CloudPassword }, { "v4 broker user", Credential::CloudBrokerUser },
        { "v4 broker password", Credential::CloudBrokerPassword },
        { "icecast password", Credential::IcecastSourcePassword },
        { "morvan api user", Credential::MorvanApiUser },
        { "morvan api password", Credential::MorvanApiPassword },
        { "kestal api user", Credential::KestalApiUser },
        { "kestal api password", Credential::KestalApiPassword } };
    QList<QPair<const char*, QString>> shown { { "tester", "t1" }, { "device IP", "https://10.1.1.1" },
        { "fm", "99.5" }, { "fm duration", "301" }, { "streamback", "icecast://source@s.example:1724/x" },
        { "streamback duration", "302" }, { "print url", "http://p.example/x" }, { "print font 1", "11" },
        { "print font 2", "12" }, { "print font 3", "13" }, { "print font 4", "Mono" }, { "model", "M7" },
        { "Manu", "Q7" }, { "Address", "http://own.example" }, { "Port", "1885" }, { "Token", "tk7" } };
    for (const auto& [label, which] : credentials) {
        const QString value = QStringLiteral("c-") + QString::fromLatin1(label);
        record.setCredential(which, value);
        shown.append({ label, value });
    }
    app_setting::save(record);
    const QString before = stored();

    open();
    for (const auto& [label, text] : shown) {
        QVERIFY2(field(label), label);
        QCOMPARE(field(label)->text(), text);
    }
    ok();
    QTRY_VERIFY(!dialogOpen());
    QCOMPARE(stored(), before);
}

void TestSettings::badNumberChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ownServer");
    QTest::newRow("fm letters") << "fm"
                                << "abc" << false;
    QTest::newRow("fm duration real") << "fm duration"
                                      << "1.5" << false;
    QTest::newRow("streamback duration empty") << "streamback duration" << QString() << false;
    QTest::newRow("print font 2 letters") << "print font 2"
                                          << "x" << false;
    QTest::newRow("port letters with DVK") << "Port"
                                           << "abc" << true;
}

void TestSettings::badNumberChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, ownServer);
    const QString before = stored();
    open();
    if (ownServer) {
        gui_find::click(gui_find::named<QRadioButton>(app.get(), QStringLiteral("DVK")));
        QTRY_VERIFY(field("Port"));
    }
    type("device IP", QStringLiteral("http://10.0.0.9"));
    type(name.toUtf8().constData(), text);
    ok();
    QTRY_VERIFY(Toast::current(app.get()));
    QCOMPARE(Toast::current(app.get())->text(), QStringLiteral("Định dạng không đúng"));
    QVERIFY(dialogOpen());
    QCOMPARE(field(name.toUtf8().constData())->text(), text); // what was typed stays
    QCOMPARE(stored(), before);
    QCOMPARE(GlobalVariable::deviceAddress, QString()); // a failed OK changes nothing
}

void TestSettings::wholeFrequencyIsStoredAsReal()
{
    open();
    type("fm", QStringLiteral("106"));
    type("device IP", QStringLiteral("https://192.168.11.102"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    QVERIFY2(stored().contains(QStringLiteral("\"fm_freq\":106.0,")), qPrintable(stored()));
    QCOMPARE(GlobalVariable::deviceAddress, QStringLiteral("https://192.168.11.102"));
}

// The server chosen with the mouse, or through its accessible "Toggle" as an assistive tool
// chooses it, does the same.
void TestSettings::ownServerFieldsShownOnceAreStored_data()
{
    gui_find::mouseOrToolRows();
}

void TestSettings::ownServerFieldsShownOnceAreStored()
{
    QFETCH(bool, byTool);
    const auto choose = [this, byTool](const QString& server) {
        QVERIFY(gui_find::choose(overlay(), server, byTool));
        QVERIFY(gui_find::named<QRadioButton>(app.get(), server)->isChecked());
    };
    open();
    choose(QStringLiteral("DVK"));
    QTRY_VERIFY(field("Address"));
    QCOMPARE(field("Address")->text(), QStringLiteral("http://localhost"));
    QCOMPARE(field("Port")->text(), QStringLiteral("11883"));
    type("Address", QStringLiteral("http://own.example"));
    type("Token", QStringLiteral("tk"));
    type("Port", QStringLiteral("not read with QLF"));
    choose(QStringLiteral("QLF"));
    QTRY_VERIFY(!field("Address"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    const AppSetting saved = record();
    QCOMPARE(saved.server, 0);
    QCOMPARE(saved.serverAddress, QStringLiteral("http://own.example"));
    QCOMPARE(saved.iotToken, QStringLiteral("tk"));
    QCOMPARE(saved.serverPort, 11883);

    open(); // choice 1 stores the port
    choose(QStringLiteral("DVK"));
    QTRY_VERIFY(field("Port"));
    type("Port", QStringLiteral("1884"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    QCOMPARE(record().server, 1);
    QCOMPARE(record().serverPort, 1884);
}

void TestSettings::storeEventRefillsOnlyUneditedFields()
{
    open();
    type("tester", QStringLiteral("me"));
    AppSetting changed = record();
    changed.tester = QStringLiteral("someone else");
    changed.model = QStringLiteral("M2");
    app_setting::save(changed);
    QCOMPARE(field("tester")->text(), QStringLiteral("me"));
    QCOMPARE(field("model")->text(), QStringLiteral("M2"));
}

void TestSettings::failedWriteKeepsTheDialogOpen()
{
    const QString before = stored();
    open();
    type("tester", QStringLiteral("me"));
    store::testing::failWrite(1);
    ok();
    QTRY_VERIFY(Toast::current(app.get()));
    QVERIFY(Toast::current(app.get())->text().startsWith(QStringLiteral("fail ")));
    QVERIFY(dialogOpen());
    QCOMPARE(stored(), before);
    QCOMPARE(GlobalVariable::deviceAddress, QString());
}

void TestSettings::credentialsAreProtectedAndUsed()
{
    open();
    QLineEdit* password = field("device password");
    QVERIFY(password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    type("device password", QStringLiteral("s3cret!"));
    type("streamback", QStringLiteral("icecast://source:hackme@stream.example:1724/dorvik_test"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    QVERIFY(!stored().contains(QStringLiteral("s3cret!")));
    QVERIFY(!stored().contains(QStringLiteral("hackme")));
    QCOMPARE(record().credential(Credential::DeviceWebPassword), QStringLiteral("s3cret!"));
    QCOMPARE(record().credential(Credential::IcecastSourcePassword), QStringLiteral("hackme"));
    QCOMPARE(record().streamback_url, QStringLiteral("icecast://source@stream.example:1724/dorvik_test"));

    // The next device request carries the new Basic credential.
    FakeHttpServer device;
    QVERIFY(device.listen());
    device.route("GET", "/index.json", FakeHttpReply::json(200, "{}"));
    const http::HttpClient client = MyHttpOverrides::createHttpClient();
    auto request
        = client.get(device.baseUrl() + QStringLiteral("/index.json"), GlobalVariable::httpHeaders());
    const http::Response response = test_support::awaitTask(std::move(request));
    QCOMPARE(response.statusCode, 200);
    QCOMPARE(device.lastRequest().header("Authorization"), "Basic " + QByteArray("admin:s3cret!").toBase64());
}

// A password whose raw "/" leaves no host to read after it: the dialog says how to write it and
// keeps everything as it was, the password in no stored form.
void TestSettings::unreadableStreambackUrlIsRefused()
{
    const QString before = stored();
    open();
    const QString typed = QStringLiteral("icecast://source:a/b@stream example:1724/live");
    type("streamback", typed);
    ok();
    refusedAsUnreadable(typed, before);
    if (QTest::currentTestFailed())
        return;

    // Written as the toast says, it is taken.
    type("streamback", QStringLiteral("icecast://source:a%2Fb@stream.example:1724/live"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    QCOMPARE(record().streamback_url, QStringLiteral("icecast://source@stream.example:1724/live"));
    QCOMPARE(record().credential(Credential::IcecastSourcePassword), QStringLiteral("a/b"));
}

void TestSettings::streambackUrlIsSavedOnlyWhereADeviceCanUseIt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held"); // the source password held before
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("url"); // the URL stored
    QTest::addColumn<QString>("password"); // the source password held after
    QTest::addColumn<QString>("sent"); // the URL a device command carries
    QTest::addColumn<QString>("logged"); // the URL as the settings log line shows it
    const auto saves = [](const char* name, const char* typed, const char* url, const char* password,
                           const char* sent, const char* held = "credZpw", const char* logged = nullptr) {
        QTest::newRow(name) << QString::fromUtf8(typed) << QString::fromUtf8(held) << true
                            << QString::fromUtf8(url) << QString::fromUtf8(password)
                            << QString::fromUtf8(sent) << QString::fromUtf8(logged ? logged : url);
    };
    const auto refused = [](const char* name, const char* typed, const char* held = "credZpw") {
        QTest::newRow(name) << QString::fromUtf8(typed) << QString::fromUtf8(held) << false << QString()
                            << QString::fromUtf8(held) << QString() << QString();
    };
    // The blanks around a URL are never part of it.
    saves("blank after", "icecast://source@127.0.0.1:1724/dorvik_test ",
        "icecast://source@127.0.0.1:1724/dorvik_test", "credZpw",
        "icecast://source:credZpw@127.0.0.1:1724/dorvik_test");
    saves("blank after, no path", "icecast://source@host:1724 ", "icecast://source@host:1724", "credZpw",
        "icecast://source:credZpw@host:1724");
    saves("blank before", " icecast://source@host:1724/live", "icecast://source@host:1724/live", "credZpw",
        "icecast://source:credZpw@host:1724/live");
    saves("no-break spaces around", "\u00a0icecast://source@host:1724/live\u00a0",
        "icecast://source@host:1724/live", "credZpw", "icecast://source:credZpw@host:1724/live");
    saves("password typed, blank after", "icecast://source:pZw@host:1724/live ",
        "icecast://source@host:1724/live", "pZw", "icecast://source:pZw@host:1724/live");
    saves("blank after, none held", "icecast://source@host:1724 ", "icecast://source@host:1724", "",
        "icecast://source@host:1724", "");
    // Where the password goes back in.
    saves(
        "no user part", "icecast://h:1724/m", "icecast://h:1724/m", "credZpw", "icecast://:credZpw@h:1724/m");
    saves("empty password typed", "icecast://source:@h:1724/m", "icecast://source:@h:1724/m", "credZpw",
        "icecast://source:credZpw@h:1724/m", "credZpw", "icecast://source:********@h:1724/m");
    saves("upper-case scheme", "ICECAST://source@h:1724/m", "ICECAST://source@h:1724/m", "credZpw",
        "ICECAST://source:credZpw@h:1724/m");
    saves("the default form", "icecast://source:@127.0.0.1:1724/dorvik_test",
        "icecast://source:@127.0.0.1:1724/dorvik_test", "", "icecast://source:@127.0.0.1:1724/dorvik_test",
        "", "icecast://source:********@127.0.0.1:1724/dorvik_test");
    saves("empty field", "", "", "credZpw", "");
    // One reading only: these save, each with its password taken out.
    saves("address, port and file", "icecast://source:pZw9q@10.0.0.5:8000/live.mp3",
        "icecast://source@10.0.0.5:8000/live.mp3", "pZw9q", "icecast://source:pZw9q@10.0.0.5:8000/live.mp3");
    saves("raw @, nothing after it cut", "icecast://source:pZw@ss9w@10.0.0.5:8000/live",
        "icecast://source@10.0.0.5:8000/live", "pZw@ss9w", "icecast://source:pZw%40ss9w@10.0.0.5:8000/live");
    saves("raw /, no host before it", "icecast://source:a/pZw9q@host:1724/live",
        "icecast://source@host:1724/live", "a/pZw9q", "icecast://source:a%2FpZw9q@host:1724/live");
    saves("/ in the password", "icecast://source:ab/cd@host:1724/live", "icecast://source@host:1724/live",
        "ab/cd", "icecast://source:ab%2Fcd@host:1724/live");
    saves("no password typed", "icecast://source@10.1.2.3:1724/live", "icecast://source@10.1.2.3:1724/live",
        "credZpw", "icecast://source:credZpw@10.1.2.3:1724/live");
    saves("IPv6 literal", "icecast://source:pZw9q@[fd00::20]:1724/live",
        "icecast://source@[fd00::20]:1724/live", "pZw9q", "icecast://source:pZw9q@[fd00::20]:1724/live");
    saves("@ in the password, IP literal", "icecast://source:ab@cd@[::1]:1724", "icecast://source@[::1]:1724",
        "ab@cd", "icecast://source:ab%40cd@[::1]:1724");
    saves("@ in the user name", "icecast://me@example.com:pZw@host:1724/live",
        "icecast://me@example.com@host:1724/live", "pZw", "icecast://me@example.com:pZw@host:1724/live");
    saves("empty port", "icecast://source:pZw@host:/x", "icecast://source@host:/x", "pZw",
        "icecast://source:pZw@host:/x");
    // An "@" after the host written %40: one reading, so it saves (the log masks the query).
    saves("@ in the query as %40", "icecast://source:pZw9q@host:1724/live?contact=ops%40radio.example",
        "icecast://source@host:1724/live?contact=ops%40radio.example", "pZw9q",
        "icecast://source:pZw9q@host:1724/live?contact=ops%40radio.example", "credZpw",
        "icecast://source@host:1724/live?********");
    saves("@ in the path as %40, no user part", "icecast://host:1724/live%40128k",
        "icecast://host:1724/live%40128k", "credZpw", "icecast://:credZpw@host:1724/live%40128k");
    // Two readings that find different hosts, ports or passwords: which was meant cannot be told.
    // A raw "/", "?" or "#" after a text that reads as a host and port...
    refused("/ after a number", "icecast://source:2024/pZw@h.lan:1724/m");
    refused("? after a number", "icecast://source:1724?pZw@h.lan:1724/m");
    refused("# after a number", "icecast://source:99#pZw@h.lan:1724/m");
    refused("/ right after user:", "icecast://source:/pZw@host:1724/live");
    refused("? right after user:", "icecast://source:?pZw@host:1724/live");
    refused("# right after user:", "icecast://source:#pZw@host:1724/live");
    // ...or after a raw "@" with a host-like text after it...
    refused("/ after an @", "icecast://source:pZw@ss/word@127.0.0.20:1724/dorvik_test");
    refused("? after an @", "icecast://source:pZw@ss?word@127.0.0.20:1724/dorvik_test");
    refused("# after an @", "icecast://source:pZw@ss#word@127.0.0.20:1724/dorvik_test");
    // ...and an "@" after the host.
    refused("@ in the query", "icecast://source:pZw9q@host:1724/live?contact=ops@radio.example");
    refused("@ in the fragment", "icecast://source:pZw9q@host:1724/live#x@y.z");
    refused("@ in the path, no user part", "icecast://host:1724/live@128k");
    refused("raw /, then two @ before a host", "icecast://source:p/pZw@h.lan:1724/live@128k");
    // No device could be given these with a password.
    refused("port typo", "icecast://source@host:17a4/live");
    refused("port typo, @ in the path", "icecast://source@host:17a4/live@128k");
    refused("port typo, none held", "icecast://source@host:17a4/live", "");
    refused("scheme with two colons", "icecast:://source:pZw@host:1724/live");
    refused("three slashes", "icecast:///source:pZw@host:1724/live");
    refused("no //", "icecast:source:pZw@host:1724/live");
    refused("mistyped scheme", "1cecast://source:pZw@host:1724/live");
    refused("not icecast", "http://source:pZw@host:8000/live");
}

// What the dialog stores of a typed streamback URL, and what a device then gets: the held
// password put back in the stored URL. A URL no device could be given, or one that reads two
// ways, is refused as an unreadable one is, the text left to mend; no form of a password reaches
// the store or the log.
void TestSettings::streambackUrlIsSavedOnlyWhereADeviceCanUseIt()
{
    QFETCH(QString, typed);
    QFETCH(QString, held);
    QFETCH(bool, saved);
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(QString, sent);
    QFETCH(QString, logged);
    AppSetting setting = AppSetting::defaultRecord();
    if (!held.isEmpty())
        setting.setCredential(Credential::IcecastSourcePassword, held);
    app_setting::save(setting);
    const QString before = stored();

    DebugLogCapture log;
    open();
    type("streamback", typed);
    QCOMPARE(field("streamback")->text(), typed);
    ok();
    if (saved) {
        QTRY_VERIFY(!dialogOpen());
        QCOMPARE(record().streamback_url, url);
        QCOMPARE(record().credential(Credential::IcecastSourcePassword), password);
        QCOMPARE(streamback::withSourcePassword(
                     record().streamback_url, record().credential(Credential::IcecastSourcePassword)),
            sent);
        const QString line = settingLogText(record());
        QVERIFY2(line.contains(QStringLiteral("\"streamback_url\":\"") + logged + QLatin1Char('"')),
            qPrintable(line));
    } else {
        refusedAsUnreadable(typed, before);
    }
    const QString logLine = settingLogText(record());
    for (const char* secret : { "pZw", "credZpw", "ss/word", "ss?word", "ss#word" }) {
        QVERIFY2(!storedOutsideSealed().contains(QLatin1String(secret)), secret);
        QVERIFY2(!logLine.contains(QLatin1String(secret)), secret);
        QVERIFY2(!log.anyContains(QLatin1String(secret)), secret);
    }
}

void TestSettings::olderStreambackUrlIsKeptUntilTyped_data()
{
    QTest::addColumn<QString>("older");
    QTest::newRow("@ in the path after a port") << QStringLiteral("icecast://10.0.0.5:8000/live@128k");
    QTest::newRow("raw / after a number") << QStringLiteral("icecast://source:2024/Zq9w@h.lan:1724/m");
}

// A streamback URL an older version stored in a form the dialog now refuses: while its field is
// left as shown (a blank after it aside) OK saves the rest and keeps the URL exactly as stored;
// once edited, it is checked and refused as any typed URL.
void TestSettings::olderStreambackUrlIsKeptUntilTyped()
{
    QFETCH(QString, older);
    AppSetting setting = AppSetting::defaultRecord();
    setting.streamback_url = older;
    setting.setCredential(Credential::IcecastSourcePassword, QStringLiteral("credZpw"));
    app_setting::save(setting);
    auto noRefusalShown = [this] {
        return !Toast::current(app.get()) || Toast::current(app.get())->text() != unreadableToast();
    };

    open();
    QCOMPARE(field("streamback")->text(), older);
    type("tester", QStringLiteral("tester 2"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    QVERIFY(noRefusalShown());
    QCOMPARE(record().tester, QStringLiteral("tester 2"));
    QCOMPARE(record().streamback_url, older);
    QCOMPARE(record().credential(Credential::IcecastSourcePassword), QStringLiteral("credZpw"));

    open();
    QCOMPARE(field("streamback")->text(), older);
    type("streamback", older + QLatin1Char(' '));
    ok();
    QTRY_VERIFY(!dialogOpen());
    QVERIFY(noRefusalShown());
    QCOMPARE(record().streamback_url, older);

    const QString before = stored();
    open();
    const QString edited = older + QStringLiteral("2");
    type("streamback", edited);
    ok();
    refusedAsUnreadable(edited, before);
}

void TestSettings::olderStreambackPasswordLeavesTheFile_data()
{
    QTest::addColumn<QString>("older"); // the URL as an older version stored it
    QTest::addColumn<QString>("held"); // the source password held before, if any
    QTest::addColumn<QString>("typedUrl"); // typed into "streamback" when not empty
    QTest::addColumn<bool>("typePassword");
    QTest::addColumn<QString>("typedPassword"); // typed into "icecast password"
    QTest::addColumn<QString>("url"); // the URL stored
    QTest::addColumn<QString>("password"); // the source password held after
    // The older password as the URL holds it, where the dialog's reading finds none in it.
    QTest::addColumn<QString>("left");
    const auto row
        = [](const char* name, const char* older, const char* held, const char* typedUrl,
              const char* typedPassword, const char* url, const char* password, const char* left = "") {
              QTest::newRow(name) << QString::fromUtf8(older) << QString::fromUtf8(held)
                                  << QString::fromUtf8(typedUrl) << (typedPassword != nullptr)
                                  << QString::fromUtf8(typedPassword) << QString::fromUtf8(url)
                                  << QString::fromUtf8(password) << QString::fromUtf8(left);
          };
    const char* const untouched = nullptr;
    // Both fields left as shown: the URL's password leaves it for the credential.
    row("blank after", "icecast://source:oldQ7pw@h.lan:1724/m ", "", "", untouched,
        "icecast://source@h.lan:1724/m", "oldQ7pw");
    row("address and port", "icecast://source:Cl34rPw@10.0.0.5:8000/live", "", "", untouched,
        "icecast://source@10.0.0.5:8000/live", "Cl34rPw");
    row("the URL's over the one held", "icecast://source:Cl34rPw@10.0.0.5:8000/live", "credZpw", "",
        untouched, "icecast://source@10.0.0.5:8000/live", "Cl34rPw");
    row("quote and backslash", "icecast://source:Qu\"o\\te7@h.lan:1724/m", "", "", untouched,
        "icecast://source@h.lan:1724/m", "Qu\"o\\te7");
    // One way, but no device could be given it: taken out all the same, the rest as stored.
    row("port typo", "icecast://source:Pw77q@host:17a4/live", "", "", untouched,
        "icecast://source@host:17a4/live", "Pw77q");
    // A password typed into "icecast password" wins over the one left in the URL.
    row("password typed", "icecast://source:OldPw1@10.0.0.5:8000/live", "credZpw", "", "BrandNewPw2",
        "icecast://source@10.0.0.5:8000/live", "BrandNewPw2");
    row("password typed, none held", "icecast://source:OldPw1@10.0.0.5:8000/live", "", "", "BrandNewPw2",
        "icecast://source@10.0.0.5:8000/live", "BrandNewPw2");
    row("password typed, port typo", "icecast://source:Pw77q@host:17a4/live", "", "", "BrandNewPw2",
        "icecast://source@host:17a4/live", "BrandNewPw2");
    row("password field emptied", "icecast://source:OldPw1@10.0.0.5:8000/live", "credZpw", "", "",
        "icecast://source@10.0.0.5:8000/live", "OldPw1");
    // A URL typed with its password: that one is the credential, the field typed too or not.
    row("URL typed", "icecast://source:OldPw1@10.0.0.5:8000/live", "credZpw",
        "icecast://source:UrlPw3q@10.0.0.6:8000/live", untouched, "icecast://source@10.0.0.6:8000/live",
        "UrlPw3q");
    row("URL and password typed", "icecast://source:OldPw1@10.0.0.5:8000/live", "credZpw",
        "icecast://source:UrlPw3q@10.0.0.6:8000/live", "FieldPw4", "icecast://source@10.0.0.6:8000/live",
        "UrlPw3q");
    // A URL kept as stored, which the dialog's reading finds no password in: a new one typed,
    // the old password leaves the file all the same, as any reading of the URL may hold it.
    row("reads two ways, URL typed", "icecast://source:2024/TwoWayQ7@h.lan:1724/m", "",
        "icecast://source:UrlPw3q@10.0.0.6:8000/live", untouched, "icecast://source@10.0.0.6:8000/live",
        "UrlPw3q", "2024/TwoWayQ7");
    row("no //, URL typed", "icecast:source:NoSlashPw6@h.lan:1724/m", "credZpw",
        "icecast://source@10.0.0.6:8000/live", untouched, "icecast://source@10.0.0.6:8000/live", "credZpw",
        "NoSlashPw6");
}

// An older record's URL that holds its source password in the clear: where it reads one way, OK
// moves the password into the sealed credential (or drops it for one typed); once a new URL is
// typed, whatever reading held it, it is gone too. No frame of the box file keeps it, as it is or
// JSON-escaped, nor does the log.
void TestSettings::olderStreambackPasswordLeavesTheFile()
{
    QFETCH(QString, older);
    QFETCH(QString, held);
    QFETCH(QString, typedUrl);
    QFETCH(bool, typePassword);
    QFETCH(QString, typedPassword);
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(QString, left);
    AppSetting setting = AppSetting::defaultRecord();
    setting.streamback_url = older;
    if (!held.isEmpty())
        setting.setCredential(Credential::IcecastSourcePassword, held);
    app_setting::save(setting);
    const QString oldPassword = left.isEmpty() ? streamback::takeStoredPassword(older).password : left;
    QVERIFY(!oldPassword.isEmpty());

    DebugLogCapture log;
    open();
    type("tester", QStringLiteral("tester 3"));
    if (!typedUrl.isEmpty())
        type("streamback", typedUrl);
    if (typePassword)
        type("icecast password", typedPassword);
    ok();
    QTRY_VERIFY(!dialogOpen());
    QCOMPARE(record().tester, QStringLiteral("tester 3"));
    QCOMPARE(record().streamback_url, url);
    QCOMPARE(record().credential(Credential::IcecastSourcePassword), password);

    QFile file(store::box(QStringLiteral("hive-setting"))->dataPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString escaped = jsonText(OrderedJson(oldPassword.toStdString())).chopped(1).sliced(1);
    for (const QString& form : { oldPassword, escaped }) {
        QVERIFY2(!bytes.contains(form.toUtf8()), qPrintable(form));
        QVERIFY2(!log.anyContains(form), qPrintable(form));
    }
    if (password != oldPassword)
        QVERIFY(!bytes.contains(password.toUtf8()));
}

void TestSettings::droppedTokenOrLoginLeavesTheFile_data()
{
    QTest::addColumn<qint64>("server"); // the stored choice
    QTest::addColumn<QString>("label"); // of the field typed into; empty: OK as shown
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("gone"); // the older secrets no frame may keep
    QTest::newRow("Token changed") << qint64(1) << "Token"
                                   << "tok-New9c1b" << QStringList { "tok-Old7f3a" };
    QTest::newRow("Token cleared") << qint64(1) << "Token"
                                   << "" << QStringList { "tok-Old7f3a" };
    QTest::newRow("Address login removed") << qint64(1) << "Address"
                                           << "http://127.0.0.1" << QStringList { "SrvPw66q" };
    QTest::newRow("device IP login removed") << qint64(1) << "device IP"
                                             << "127.0.0.1" << QStringList { "DevPw42x" };
    QTest::newRow("print url login removed")
        << qint64(1) << "print url"
        << "http://127.0.0.1:18080/WebPrintSDK/bixolon-tx403" << QStringList { "PrintPw5" };
}

// The own-server Token and a login typed into the device IP, the print url or the own-server
// Address, changed or cleared by OK: no frame of the box file keeps the older secret, and the log
// neither.
void TestSettings::droppedTokenOrLoginLeavesTheFile()
{
    QFETCH(qint64, server);
    QFETCH(QString, label);
    QFETCH(QString, typed);
    QFETCH(QStringList, gone);
    AppSetting setting = AppSetting::defaultRecord();
    setting.server = server;
    setting.iotToken = QStringLiteral("tok-Old7f3a");
    setting.serverAddress = QStringLiteral("http://u:SrvPw66q@127.0.0.1");
    setting.device_ip = QStringLiteral("admin:DevPw42x@127.0.0.1");
    setting.print_url = QStringLiteral("http://u:PrintPw5@127.0.0.1:18080/WebPrintSDK/bixolon-tx403");
    app_setting::save(setting);

    DebugLogCapture log;
    open();
    if (!label.isEmpty()) {
        QTRY_VERIFY(field(qPrintable(label)));
        type(qPrintable(label), typed);
    }
    ok();
    QTRY_VERIFY(!dialogOpen());
    QCOMPARE(record().tester, setting.tester);

    QFile file(store::box(QStringLiteral("hive-setting"))->dataPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QString& secret : gone) {
        QVERIFY2(!stored().contains(secret), qPrintable(secret));
        QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
        QVERIFY2(!log.anyContains(secret), qPrintable(secret));
    }
}

void TestSettings::undecryptableCredentialsStayUntilTypedAgain_data()
{
    QTest::addColumn<credential_key::Loss>("loss");
    QTest::newRow("key replaced") << credential_key::Loss::Replaced;
    QTest::newRow("key unreadable") << credential_key::Loss::Unreadable;
}

// Credentials sealed under a key that is gone show empty and ask to be entered again; OK keeps
// their sealed texts as they were stored, until one is typed again.
void TestSettings::undecryptableCredentialsStayUntilTypedAgain()
{
    QFETCH(credential_key::Loss, loss);
    // Every credential stored, so that an OK has nothing new to seal, even without a key.
    AppSetting setting = AppSetting::defaultRecord();
    QList<Credential> all;
    for (int which = int(Credential::DeviceWebUser); which <= int(Credential::KestalApiPassword); ++which) {
        all.append(Credential(which));
        setting.setCredential(Credential(which), QStringLiteral("c-%1").arg(which));
    }
    app_setting::save(setting);
    const QString text = stored();
    QVERIFY(credential_key::lose(loss));
    store::box(QStringLiteral("hive-setting"))->put(QStringLiteral("hive-setting"), text); // read again
    const OrderedJson before = decodeJson(text.toUtf8());
    auto storedAsBefore = [&](Credential which) {
        const char* key = AppSetting::credentialKey(which);
        return decodeJson(stored().toUtf8())[key].dump() == before[key].dump();
    };

    open();
    const QString notice = QStringLiteral("could not be decrypted; enter it again");
    for (const char* name : { "device user", "ssh password", "admin password", "kestal api password" }) {
        QCOMPARE(field(name)->text(), QString());
        QCOMPARE(field(name)->placeholderText(), notice);
    }
    type("tester", QStringLiteral("someone"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    QCOMPARE(record().tester, QStringLiteral("someone"));
    for (Credential which : all)
        QVERIFY2(storedAsBefore(which), AppSetting::credentialKey(which));

    if (loss == credential_key::Loss::Unreadable)
        return; // nothing new can be sealed without a key
    // A second OK keeps them too; the one typed again replaces its sealed text alone.
    open();
    QCOMPARE(field("ssh password")->placeholderText(), notice);
    type("ssh password", QStringLiteral("new-root-pw"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    for (Credential which : all)
        QVERIFY2(
            storedAsBefore(which) == (which != Credential::SshPassword), AppSetting::credentialKey(which));
    QCOMPARE(record().credential(Credential::SshPassword), QStringLiteral("new-root-pw"));
    QVERIFY(record().credentialUnopened(Credential::AdminPassword));
    open();
    QCOMPARE(field("ssh password")->placeholderText(), QString());
    QCOMPARE(field("admin password")->placeholderText(), notice);
}

void TestSettings::pickedMediaIsShownAndStored()
{
    open();
    BlocHome* bloc = app->findChild<HomePage*>()->bloc();
    bloc->sinkUploadUrl(QStringLiteral("https://media.example/a.mp3"));
    bloc->sinkFileSize(1234);
    bloc->sinkCrc(4294967295LL);
    bloc->sinkFileDuration(600);
    QTRY_VERIFY(gui_find::label(app.get(), QStringLiteral("https://media.example/a.mp3")));
    QVERIFY(gui_find::label(app.get(), QStringLiteral("-crc: 4294967295")));
    // An empty URL afterwards shows the error line but keeps the chosen URL for OK.
    bloc->sinkUploadUrl(QString());
    QTRY_VERIFY(gui_find::label(app.get(), QStringLiteral("Tải file lỗi !!!")));
    ok();
    QTRY_VERIFY(!dialogOpen());
    const AppSetting saved = record();
    QCOMPARE(saved.file_server_path, QStringLiteral("https://media.example/a.mp3"));
    QCOMPARE(saved.file_size, 1234);
    QCOMPARE(saved.file_crc, 4294967295LL);
    QCOMPARE(saved.file_duration, 600);
}

// A file URL too long to show whole shows its start; selected and copied, it copies whole, and
// OK stores it whole.
void TestSettings::longUrlLineCopiesWhole()
{
    const QString url = QStringLiteral("https://media.example/") + QStringLiteral("a").repeated(40000);
    open();
    app->findChild<HomePage*>()->bloc()->sinkUploadUrl(url);
    const QString shown = url.left(shown_text::kShownChars) + QStringLiteral("…");
    QTRY_VERIFY(gui_find::label(app.get(), shown));
    QLabel* line = gui_find::label(app.get(), shown);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text().size(), url.size());
    QCOMPARE(QApplication::clipboard()->text(), url);
    line->setSelection(0, 5);
    QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https"));
    ok();
    QTRY_VERIFY(!dialogOpen());
    QCOMPARE(record().file_server_path, url);
}

// A stored value longer than a field holds (its limit of 32,767 characters cuts it): OK stores
// it whole while the field is as filled, refuses while the field keeps part of it, and stores
// what is typed in its place.
void TestSettings::valueTooLongForItsFieldGoesBackWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("edit"); // "", "start" (its first character retyped), or a text typed in place
    QTest::newRow("print url as filled") << "print url"
                                         << "";
    QTest::newRow("print url typed at its start") << "print url"
                                                  << "start";
    QTest::newRow("print url typed anew") << "print url"
                                          << "http://p.example/x";
    QTest::newRow("device password as filled") << "device password"
                                               << "";
    QTest::newRow("device password typed at its start") << "device password"
                                                        << "start";
}

void TestSettings::valueTooLongForItsFieldGoesBackWholeOrNotAtAll()
{
    QFETCH(QString, name);
    QFETCH(QString, edit);
    const QString value = QStringLiteral("v").repeated(40000);
    AppSetting stored = AppSetting::defaultRecord();
    const bool url = name == QLatin1String("print url");
    if (url)
        stored.print_url = value;
    else
        stored.setCredential(Credential::DeviceWebPassword, value);
    app_setting::save(stored);
    const QString before = this->stored();
    const auto held = [url](const AppSetting& r) {
        return url ? r.print_url : r.credential(Credential::DeviceWebPassword);
    };

    open();
    QLineEdit* edited = field(name.toUtf8().constData());
    QVERIFY(edited);
    QCOMPARE(edited->text().size(), edited->maxLength());
    if (edit == QLatin1String("start")) {
        edited->setCursorPosition(0);
        QTest::keyClick(edited, Qt::Key_Delete); // full: a key takes a character's room first
        QTest::keyClick(edited, Qt::Key_K);
    } else if (!edit.isEmpty()) {
        type(name.toUtf8().constData(), edit);
    }
    ok();
    if (edit == QLatin1String("start")) {
        QTRY_VERIFY(Toast::current(app.get()));
        QCOMPARE(
            Toast::current(app.get())->text(), QStringLiteral("fail ") + name + QStringLiteral(" too long"));
        QVERIFY(dialogOpen());
        QCOMPARE(this->stored(), before);
        return;
    }
    QTRY_VERIFY(!dialogOpen());
    const QString expected = edit.isEmpty() ? value : edit;
    QCOMPARE(held(record()).size(), expected.size());
    QCOMPARE(held(record()), expected);
}

void TestSettings::openingLogsIn()
{
    open();
    QVERIFY(admin->waitForRequests(1));
    QCOMPARE(admin->lastRequest().path, QByteArray("/admin/login"));
    QTRY_VERIFY(!GlobalVariable::httpHeadersVirelAdmin().isEmpty());
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
