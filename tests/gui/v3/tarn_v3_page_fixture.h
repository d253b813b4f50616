#pragma once

// The tool's window with the v3 gateway page one tap away: a private HOME and deployment, a fake
// administration server and the fake device on 127.0.0.2, and a settings record that points at
// it. Header-only, shared by the v3 page suites.

#include "entity/app_setting.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_v3_device.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/v3/tarn_v3_page.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "widgets/buttons.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"
#include "widgets/router.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <memory>

namespace v3_page_test {

inline const QByteArray kBasic = "Basic " + QByteArray("admin:pw-device").toBase64();

struct Fixture {
    std::unique_ptr<TestHome> home;
    std::unique_ptr<TestDeployment> deployment;
    std::unique_ptr<FakeHttpServer> admin;
    std::unique_ptr<FakeV3Device> device;
    std::unique_ptr<MyApp> app;

    // Starts the tool with the settings record `adjust` leaves (the fake device, tester
    // "dorvik", the two passwords); false when a fake or the start-up failed.
    bool start(const std::function<void(AppSetting&)>& adjust = {})
    {
        home = std::make_unique<TestHome>();
        deployment = std::make_unique<TestDeployment>();
        admin = std::make_unique<FakeHttpServer>();
        device = std::make_unique<FakeV3Device>();
        if (!admin->listen() || !device->listen(QHostAddress(QStringLiteral("127.0.0.2"))))
            return false;
        admin->route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
        admin->route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
        deployment->set(QStringLiteral("servers/admin_base_url"), admin->baseUrl());

        // The tool's look, as its start-up gives it, once per run.
        static bool themed = false;
        if (!themed) {
            startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
            themed = true;
        }
        startup::Result started = startup::start();
        if (!started.app) {
            qWarning("%s", qPrintable(started.error));
            return false;
        }
        app = std::move(started.app);
        storeSetting(adjust);
        app->show();
        return QTest::qWaitForWindowExposed(app.get());
    }

    // Stores the record of a technician "dorvik" testing the fake device, as `adjust` leaves it.
    void storeSetting(const std::function<void(AppSetting&)>& adjust = {})
    {
        AppSetting setting = AppSetting::defaultRecord();
        setting.device_ip = device->baseUrl();
        setting.tester = QStringLiteral("dorvik");
        setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
        setting.setCredential(Credential::AdminPassword, QStringLiteral("pw-admin"));
        if (adjust)
            adjust(setting);
        app_setting::save(setting);
    }

    void stop()
    {
        app.reset();
        store::closeAll();
        device.reset();
        admin.reset();
        deployment.reset();
        home.reset();
    }

    // A device page through its home tile, as the technician opens it.
    template <class Page> Page* open(const QString& tileText)
    {
        QAbstractButton* tile = gui_find::button(app.get(), tileText);
        if (!tile)
            return nullptr;
        gui_find::click(tile);
        return app->findChild<Page*>();
    }

    // The home icon of the page on top; true once the route is "/home".
    bool leave()
    {
        QAbstractButton* homeIcon = gui_find::button(app->view()->topPage(), QStringLiteral("home"));
        if (!homeIcon)
            return false;
        gui_find::click(homeIcon);
        return app->router()->location() == QStringLiteral("/home");
    }

    int deviceRequests() const { return int(device->server().requests().size()); }
};

inline QString toastText(const QWidget* page)
{
    const Toast* toast = Toast::current(page);
    return toast ? toast->text() : QString();
}

// Scrolls the control into view and presses it: a button, or else the one item of a view (an io
// port's switch) of that text, clicked where the view shows it.
inline void tap(QWidget* page, const QString& text)
{
    auto* scroll = page->findChild<QScrollArea*>();
    if (QAbstractButton* button = gui_find::button(page, text)) {
        if (scroll)
            scroll->ensureWidgetVisible(button);
        button->click();
        return;
    }
    const gui_find::ViewItem item = gui_find::item(page, text);
    QVERIFY2(item, qPrintable(text));
    if (scroll)
        scroll->ensureWidgetVisible(item.view);
    QVERIFY2(gui_find::click(item), qPrintable(text));
}

inline QByteArray lastBody(FakeV3Device& device, const QByteArray& path)
{
    const QList<FakeHttpRequest> sent = device.requestsTo(path);
    return sent.isEmpty() ? QByteArray() : sent.last().body;
}

// Whether a visible label, or an item of a visible view, shows exactly `text` (panels may show
// one value in several rows; a value's accessible name is its row's label, so the text itself
// is compared).
inline bool shows(const QWidget* page, const QString& text)
{
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return !gui_find::allItems(page, text).isEmpty();
}

// The content of the dialog open over the window; nullptr when none is.
inline QWidget* openDialog(const QWidget* window)
{
    auto* overlay = window->findChild<DialogOverlay*>();
    return overlay ? overlay->content() : nullptr;
}

// The text of the open SSH dialog's output box.
inline QString sshOutput(const QWidget* window)
{
    QWidget* content = openDialog(window);
    QLabel* box = content ? gui_find::label(content, QStringLiteral("ssh output")) : nullptr;
    return box ? box->text() : QStringLiteral("<no output box>");
}

// Whether the label showing exactly `address` (a page's address line) is drawn green.
inline bool addressGreen(const QWidget* page, const QString& address)
{
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == address)
            return label->styleSheet().contains(palette_colors::css(palette_colors::green));
    return false;
}

// The visible radio button showing `text`.
inline QRadioButton* radio(const QWidget* page, const QString& text)
{
    for (QRadioButton* button : page->findChildren<QRadioButton*>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

// One field of a form body, decoded.
inline QString formValue(const QByteArray& body, const QString& name)
{
    return QUrlQuery(QString::fromUtf8(body)).queryItemValue(name, QUrl::FullyDecoded);
}

// The five reads every v3-family page makes 3 s after opening.
inline const QList<QByteArray> kFirstReads { "/index.json", "/status.json", "/about.json", "/gsm.json",
    "/settings.json" };

// Waits for the five first reads and checks each went out once with the device's login. They are
// started one after another, but each may take a connection of its own, so the order they arrive
// in is the network's: they are the first five requests the device sees.
inline void checkFirstReads(FakeV3Device& device)
{
    QList<int> order;
    for (const QByteArray& path : kFirstReads) {
        QVERIFY2(device.waitForPath(path), path.constData());
        const QList<FakeHttpRequest> sent = device.requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Authorization"), kBasic);
        order << sent.first().order;
    }
    std::sort(order.begin(), order.end());
    QCOMPARE(order, QList<int>({ 1, 2, 3, 4, 5 }));
}

// The refresh icon in the title row of the panel titled `title`.
inline QAbstractButton* refreshOf(const QWidget* page, const QString& title)
{
    QLabel* heading = gui_find::label(page, title);
    if (!heading || !heading->parentWidget())
        return nullptr;
    return gui_find::button(heading->parentWidget(), QStringLiteral("refresh"));
}

// The status panel titled `statusTitle` of a v3-family page whose device has a card and eSIM in
// order: its refresh pushes the placeholder before it reads, and until a status read from the
// device arrives step 3 refuses for want of a card, while the read is under way and after it
// failed, as it does before the first read.
inline void stepThreeWaitsForTheRefreshedStatus(
    V3FamilyPageBody* page, FakeV3Device& device, const QString& statusTitle)
{
    const QString card = QStringLiteral("total=7800MB free=7000MB"); // the sample status's
    const QString refusal = QStringLiteral("chưa nhận thẻ nhớ");
    QStringList messages;
    QObject context;
    page->blocCore()->streamMessage().listen(
        &context, [&messages](const QString& text) { messages << text; });
    QTRY_VERIFY_WITH_TIMEOUT(page->state().stepThreeRefusal().isEmpty(), 8000);
    QTRY_VERIFY(shows(page, card));
    const auto refresh = [&] {
        // The panel is drawn anew for every record: its icon is found again each time.
        QAbstractButton* icon = refreshOf(page, statusTitle);
        QVERIFY2(icon, qPrintable(statusTitle));
        icon->click();
    };
    const auto stepThreeRefuses = [&](int times) {
        tap(page, QStringLiteral("Bước 3"));
        QTRY_COMPARE(messages.count(refusal), times);
        QVERIFY(!static_cast<ButtonStep*>(gui_find::button(page, QStringLiteral("Bước 3")))->isCurrent());
        QVERIFY(!openDialog(page->window()));
    };

    // The reply has not come yet.
    const int reads = int(device.requestsTo("/status.json").size());
    device.script("GET", "/status.json", FakeHttpReply::stalled());
    refresh();
    QVERIFY(device.waitForPath("/status.json", reads + 1));
    QTRY_VERIFY(!shows(page, card)); // the placeholder is drawn
    stepThreeRefuses(1);
    if (QTest::currentTestFailed())
        return;

    // The read failed.
    DebugLogCapture log;
    device.script("GET", "/status.json", FakeHttpReply::text(500, "busy"));
    refresh();
    QTRY_VERIFY(log.contains(QStringLiteral("getDeviceStatus 500")));
    stepThreeRefuses(2);
    if (QTest::currentTestFailed())
        return;

    // A status read from the device counts again.
    device.unscript("GET", "/status.json");
    refresh();
    QTRY_VERIFY(shows(page, card));
    QTRY_VERIFY(page->state().stepThreeRefusal().isEmpty());
}

// An "/io.json" of `count` ports named "P1".."P<count>" at addresses 1 on, each at 0 or 1 in turn
// (port 1 at 1).
inline QByteArray manyPorts(int count)
{
    QByteArray body = "{\"devices\":[";
    for (int addr = 1; addr <= count; ++addr) {
        if (addr > 1)
            body += ',';
        body += "{\"addr\":" + QByteArray::number(addr) + ",\"name\":\"P" + QByteArray::number(addr)
            + "\",\"enable\":1,\"value\":" + QByteArray::number(addr % 2) + '}';
    }
    return body + "],\"schedules\":[]}";
}

// As an assistive tool sees the io strip of a page whose device reported `port` at `before`: its
// switch is a button named "OFF" whose description and label are the port's name, that name is
// text with no press, and the switch's press sends `query` to the device once; the switch then
// reads `after`.
inline void pressesIoSwitchAsAssistiveTool(
    QWidget* page, FakeV3Device& device, const QString& port, const QByteArray& query, const QString& after)
{
    QAccessibleInterface* off = nullptr;
    QTRY_VERIFY((off = gui_find::accessible(page, QStringLiteral("OFF"), QAccessible::Button)));
    QCOMPARE(off->text(QAccessible::Description), port);
    QAccessibleInterface* name = gui_find::accessible(page, port);
    QVERIFY(name);
    QCOMPARE(name->role(), QAccessible::StaticText);
    QCOMPARE(gui_find::accessibleActions(name), QStringList());
    const auto labels = off->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first, name);
    QVERIFY(gui_find::accessibleActions(off).contains(QAccessibleActionInterface::pressAction()));

    const qsizetype switched = device.requestsTo("/io-ct.json").size();
    QVERIFY(gui_find::pressAccessible(off));
    QVERIFY(device.waitForPath("/io-ct.json", int(switched + 1)));
    QCOMPARE(device.requestsTo("/io-ct.json").last().query, query);
    QTRY_COMPARE(off->text(QAccessible::Name), after);
    QTest::qWait(300); // anything else the press would bring
    QCOMPARE(device.requestsTo("/io-ct.json").size(), switched + 1);
    QCOMPARE(off->text(QAccessible::Description), port);
}

// A page whose device reported `count` ports of manyPorts: every port's name and switch can be
// brought on screen in the strip, and a click on the last port's switch sends its command once
// and redraws that switch alone, where it is (the list is not laid out anew).
inline void manyIoPortsStayReachable(QWidget* page, FakeV3Device& device, int count)
{
    const QString last = QStringLiteral("P%1").arg(count);
    QTRY_VERIFY_WITH_TIMEOUT(gui_find::item(page, last), 15000);
    const gui_find::ViewItem name = gui_find::item(page, last);
    const gui_find::ViewItem button = name.sibling(1);
    QAbstractItemView* view = name.view;
    QCOMPARE(view->model()->rowCount(), 2 * count);
    QCOMPARE(button.text(), QStringLiteral("OFF")); // an even address: at 0
    // The list is laid out a batch at a time; once its end is, every item is within reach.
    QTRY_VERIFY_WITH_TIMEOUT(view->visualRect(button.index).isValid(), 15000);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index);
        const QRect rect = view->visualRect(index);
        QVERIFY2(view->viewport()->rect().contains(rect),
            qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                           .arg(index.data().toString())
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(rect.width())
                           .arg(rect.height())
                           .arg(view->viewport()->width())
                           .arg(view->viewport()->height())));
    }

    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(view->model(), &QAbstractItemModel::dataChanged);
    const qsizetype switched = device.requestsTo("/io-ct.json").size();
    QVERIFY(gui_find::click(button));
    const int at = view->horizontalScrollBar()->value();
    QVERIFY(device.waitForPath("/io-ct.json", int(switched + 1)));
    QCOMPARE(device.requestsTo("/io-ct.json").last().query, "addr=" + QByteArray::number(count) + "&cmd=1");
    QTRY_COMPARE(button.text(), QStringLiteral("ON"));
    // Redrawn where it is: the strip neither lays its items out again nor moves.
    QVERIFY(view->viewport()->rect().contains(view->visualRect(button.index)));
    QCOMPARE(view->horizontalScrollBar()->value(), at);
    QTest::qWait(300); // anything else the click would bring
    QCOMPARE(device.requestsTo("/io-ct.json").size(), switched + 1);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().at(0).value<QModelIndex>(), QModelIndex(button.index));
    QCOMPARE(changes.first().at(1).value<QModelIndex>(), QModelIndex(button.index));
    QCOMPARE(name.text(), last);
}

// Leaves the page by its home icon while its ports still come in: while the device has not yet
// answered "/io.json" (`laidOut` false), or as soon as the strip shows a list of 200,000 ports,
// which it lays out a batch at a time (`laidOut` true). The strip goes with the page, no switch
// goes out, and the home screen works on.
inline void leavesWhilePortsLoad(Fixture& f, const std::function<QWidget*()>& open, bool laidOut)
{
    if (laidOut) {
        f.device->setResource("/io.json", manyPorts(200000));
    } else {
        FakeHttpReply late = FakeHttpReply::json(200, manyPorts(5000));
        late.delayMs = 1500;
        f.device->script("GET", "/io.json", late);
    }
    QPointer<QWidget> page = open();
    QVERIFY(page);
    QPointer<QAbstractItemView> strip = page->findChild<QAbstractItemView*>(QStringLiteral("ioStrip"));
    QVERIFY(strip);
    QVERIFY(f.device->waitForPath("/io.json", 1, 8000));
    if (laidOut)
        QTRY_VERIFY_WITH_TIMEOUT(strip->isVisible(), 15000);
    QVERIFY(f.leave());
    QTRY_VERIFY(!page);
    QVERIFY(!strip);
    QTest::qWait(2000); // past the late reply
    QCOMPARE(f.device->requestsTo("/io-ct.json").size(), 0);
    QCOMPARE(f.app->router()->location(), QStringLiteral("/home"));
    QVERIFY(gui_find::button(f.app.get(), QStringLiteral("v3")));
}

} // namespace v3_page_test
