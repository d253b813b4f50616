// The home screen: its tiles, the address and app-info dialogs, and its toasts.

#include "bloc/bloc_home.h"
#include "fakes/gui_find.h"
#include "fakes/test_env.h"
#include "page/home/home_page.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/test_audio/test_audio.h"
#include "page/xterm/xterm_page.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "widgets/buttons.h"
#include "widgets/dialog_overlay.h"
#include "widgets/router.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMap>
#include <QTest>

class TestHomeScreen : public QObject {
    Q_OBJECT
private slots:
    // The tool's look, for the screenshot too.
    void initTestCase() { startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }
    void init();
    void cleanup();

    void everyTileLeadsToItsPage_data();
    void everyTileLeadsToItsPage();
    void addressDialogHandsItsTextToTheRoute_data();
    void addressDialogHandsItsTextToTheRoute();
    void tapOutsideClosesWithoutNavigating();
    void dialogsSlideDownAndFadeIn();
    void appInfoListsTheChanges();
    void blocMessagesShowAsToasts();

private:
    void waitForDialogToSettle() { QTest::qWait(250); }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<DebugLogCapture> log;
    std::unique_ptr<MyApp> app;
};

void TestHomeScreen::init()
{
    home = std::make_unique<TestHome>();
    // The terminal pages must never reach the typed address: send them to a closed loopback port.
    TerminalSession::setTargetForTests(QStringLiteral("127.0.0.1"), 1);
    log = std::make_unique<DebugLogCapture>();
    startup::Result started = startup::start();
    QVERIFY2(started.app, qPrintable(started.error));
    app = std::move(started.app);
    app->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
}

void TestHomeScreen::cleanup()
{
    app.reset();
    store::closeAll();
    log.reset();
    home.reset();
    TerminalSession::setTargetForTests(QString(), 0);
}

void TestHomeScreen::everyTileLeadsToItsPage_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("location");
    QTest::newRow("enc") << "enc"
                         << "/home/tarnENC";
    QTest::newRow("v2") << "v2"
                        << "/home/tarnV2";
    QTest::newRow("v4") << "v4"
                        << "/home/tarnV4";
    QTest::newRow("enc-v3") << "enc-v3"
                            << "/home/encV3";
    QTest::newRow("htn brask") << "htn\nbrask"
                               << "/home/htnBrask";
    QTest::newRow("htn quilla") << "htn\nquilla"
                                << "/home/htnObel";
    QTest::newRow("htn sarn") << "htn\nsarn"
                              << "/home/htnSarn";
    QTest::newRow("IOT") << "IOT"
                         << "/home/mqtt-page";
    QTest::newRow("mqtt") << "mqtt"
                          << "/home/mqtt-page";
}

void TestHomeScreen::everyTileLeadsToItsPage()
{
    QFETCH(QString, tile);
    QFETCH(QString, location);
    QAbstractButton* button = gui_find::button(app.get(), tile);
    QVERIFY(button);
    log->clear();
    gui_find::click(button);
    QCOMPARE(app->router()->location(), location);
    QVERIFY(
        log->contains(QStringLiteral("Router path ") + location + QStringLiteral(" check validate token")));
    QWidget* page = app->view()->topPage();
    QVERIFY(page);
    { // each page inside its bloc provider
        const QMap<QString, QString> built {
            { QStringLiteral("/home/tarnV2"), QStringLiteral("TarnV2Page") },
            { QStringLiteral("/home/tarnENC"), QStringLiteral("TarnENC") },
            { QStringLiteral("/home/tarnV4"), QStringLiteral("TarnV4Page") },
            { QStringLiteral("/home/encV3"), QStringLiteral("EncV3Page") },
            { QStringLiteral("/home/htnBrask"), QStringLiteral("HtnBraskPage") },
            { QStringLiteral("/home/htnObel"), QStringLiteral("HtnObelPage") },
            { QStringLiteral("/home/htnSarn"), QStringLiteral("HtnSarnPage") },
        };
        QVERIFY(page->findChild<QWidget*>(built.value(location, QStringLiteral("MQTTPage"))));
    }
    QCOMPARE(app->view()->pages().size(), 2); // home stays under it

    // Its home icon leads back; the page goes after its fade.
    QPointer<QWidget> guard(page);
    QTRY_VERIFY(gui_find::button(app.get(), QStringLiteral("home")));
    gui_find::click(gui_find::button(app.get(), QStringLiteral("home")));
    QCOMPARE(app->router()->location(), QStringLiteral("/home"));
    QTRY_VERIFY(!guard);
    QCOMPARE(app->view()->pages().size(), 1);
}

void TestHomeScreen::addressDialogHandsItsTextToTheRoute_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("address");
    QTest::newRow("ssh pre-filled") << "ssh" << false << QString() << "xterm"
                                    << "192.168.11.102";
    QTest::newRow("ssh typed, not trimmed") << "ssh" << true << " 10.1.2.3 "
                                            << "xterm"
                                            << " 10.1.2.3 ";
    QTest::newRow("ssh cleared") << "ssh" << true << QString() << "xterm" << QString();
    QTest::newRow("test-audio typed") << "test-audio" << true << "abc"
                                      << "test-audio"
                                      << "abc";
}

void TestHomeScreen::addressDialogHandsItsTextToTheRoute()
{
    QFETCH(QString, tile);
    QFETCH(bool, edit);
    QFETCH(QString, typed);
    QFETCH(QString, route);
    QFETCH(QString, address);
    for (int opening = 0; opening < 2; ++opening) {
        gui_find::click(gui_find::button(app.get(), tile));
        QLineEdit* ip = gui_find::field(app.get(), QStringLiteral("ip"));
        QVERIFY(ip);
        QCOMPARE(ip->text(), QStringLiteral("192.168.11.102")); // every opening starts afresh
        if (opening == 0) {
            ip->setText(QStringLiteral("changed, then dismissed"));
            QTest::keyClick(ip, Qt::Key_Escape);
            QTRY_VERIFY(!gui_find::field(app.get(), QStringLiteral("ip")));
        }
    }
    QLineEdit* ip = gui_find::field(app.get(), QStringLiteral("ip"));
    if (edit) {
        ip->clear();
        QTest::keyClicks(ip, typed);
    }
    gui_find::click(gui_find::button(app.get(), QStringLiteral("OK")));
    QCOMPARE(app->router()->location(), QStringLiteral("/home/") + route);
    QWidget* page = app->view()->topPage();
    QVERIFY(page);
    QCOMPARE(page->objectName(), route);
    auto* xterm = qobject_cast<XtermPage*>(page);
    auto* audio = qobject_cast<TestAudio*>(page);
    QVERIFY(xterm || audio);
    QCOMPARE(xterm ? xterm->deviceIp() : audio->deviceIp(), address);
    QTRY_VERIFY(!app->findChild<DialogOverlay*>());
}

// With TARN_SCREENSHOT naming a file, the home screen as it opens is saved there.
void TestHomeScreen::tapOutsideClosesWithoutNavigating()
{
    if (const QString path = qEnvironmentVariable("TARN_SCREENSHOT"); !path.isEmpty())
        QVERIFY(app->grab().save(path));
    gui_find::click(gui_find::button(app.get(), QStringLiteral("ssh")));
    auto* overlay = app->findChild<DialogOverlay*>();
    QVERIFY(overlay);
    waitForDialogToSettle();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(!app->findChild<DialogOverlay*>());
    QCOMPARE(app->router()->location(), QStringLiteral("/home"));
}

void TestHomeScreen::dialogsSlideDownAndFadeIn()
{
    gui_find::click(gui_find::button(app.get(), QStringLiteral("1.7.4")));
    auto* overlay = app->findChild<DialogOverlay*>();
    QVERIFY(overlay);
    QWidget* content = overlay->content();
    const int restingY = (overlay->height() - content->height()) / 2;
    // It starts 200 px above its place, invisible.
    QCOMPARE(content->y(), restingY - 200);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->opacity(), 0.0);
    QTRY_COMPARE(content->y(), restingY);
    QTRY_VERIFY(!content->graphicsEffect()); // fully shown
}

void TestHomeScreen::appInfoListsTheChanges()
{
    gui_find::click(gui_find::button(app.get(), QStringLiteral("1.7.4")));
    for (const char* text : { "Thông tin ứng dụng", "v1.7.4", "- Thêm cấu hình tùy chỉnh in tem", "v1.7.1",
             "- Sửa font chữ in tem", "- Bổ sung test ENC-V3, HTN-SARN", "- Hiển thị tên tester" })
        QVERIFY2(gui_find::label(app.get(), QString::fromUtf8(text)), text);
    QVERIFY(!gui_find::button(app->findChild<DialogOverlay*>(), QStringLiteral("OK"))); // no buttons
}

void TestHomeScreen::blocMessagesShowAsToasts()
{
    BlocHome* bloc = app->findChild<HomePage*>()->bloc();
    QVERIFY(bloc);
    bloc->sinkMessage(QStringLiteral("Định dạng không đúng"));
    QTRY_VERIFY(Toast::current(app.get()));
    QCOMPARE(Toast::current(app.get())->text(), QStringLiteral("Định dạng không đúng"));
    QVERIFY(gui_find::label(app.get(), QStringLiteral("Định dạng không đúng")));
}

QTEST_MAIN(TestHomeScreen)
#include "test_home.moc"
