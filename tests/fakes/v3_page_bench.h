#pragma once

// The v3 gateway page's test bench: a private HOME and deployment, a fake administration server,
// the fake device on 127.0.0.2, the running window and the settings record pointing at the device.
// Header-only, for GUI suites (they link Qt::Widgets; the support library does not).

#include "entity/app_setting.h"
#include "fakes/fake_http_server.h"
#include "fakes/fake_v3_device.h"
#include "fakes/gui_find.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "page/v3/tarn_v3_page.h"
#include "platform/store.h"
#include "widgets/toast.h"

#include <QScrollArea>
#include <QTest>

#include <functional>
#include <memory>

class V3PageBench {
public:
    // Starts the fakes and the window; `change` adjusts the stored settings record first.
    bool start(QString* error, const std::function<void(AppSetting&)>& change = {})
    {
        home = std::make_unique<TestHome>();
        deployment = std::make_unique<TestDeployment>();
        admin = std::make_unique<FakeHttpServer>();
        device = std::make_unique<FakeV3Device>();
        if (!admin->listen() || !device->listen(QHostAddress(QStringLiteral("127.0.0.2")))) {
            *error = QStringLiteral("the fakes cannot listen");
            return false;
        }
        admin->route("POST", "/admin/login", FakeHttpReply::json(200, R"({"token":"tok-1"})"));
        admin->route("POST", "/admin/devices", FakeHttpReply::json(201, R"({"id":1})"));
        deployment->set(QStringLiteral("servers/admin_base_url"), admin->baseUrl());
        startup::Result started = startup::start();
        if (!started.app) {
            *error = started.error;
            return false;
        }
        app = std::move(started.app);
        storeSetting(change);
        app->show();
        return QTest::qWaitForWindowExposed(app.get());
    }

    // Window first, then the boxes and the fakes.
    void stop()
    {
        app.reset();
        store::closeAll();
        device.reset();
        admin.reset();
        deployment.reset();
        home.reset();
    }

    // The record of a technician "dorvik" testing the fake device.
    void storeSetting(const std::function<void(AppSetting&)>& change = {})
    {
        AppSetting setting = AppSetting::defaultRecord();
        setting.device_ip = device->baseUrl();
        setting.tester = QStringLiteral("dorvik");
        setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
        setting.setCredential(Credential::AdminPassword, QStringLiteral("pw-admin"));
        if (change)
            change(setting);
        app_setting::save(setting);
    }

    // Through the home tile, as the technician opens it.
    TarnV3Page* open()
    {
        QAbstractButton* tile = gui_find::button(app.get(), QStringLiteral("v3"));
        if (!tile)
            return nullptr;
        gui_find::click(tile);
        return app->findChild<TarnV3Page*>();
    }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<TestDeployment> deployment;
    std::unique_ptr<FakeHttpServer> admin;
    std::unique_ptr<FakeV3Device> device;
    std::unique_ptr<MyApp> app;
};

namespace v3_bench {

// The toast on screen over the window of `page`, or an empty text.
inline QString toastText(const QWidget* page)
{
    const Toast* toast = Toast::current(page);
    return toast ? toast->text() : QString();
}

// Scrolls the control into view and presses it (a mouse click does not reach the page's tiles).
inline void tap(QWidget* root, const QString& text)
{
    QAbstractButton* button = gui_find::button(root, text);
    QVERIFY2(button, qPrintable(text));
    if (auto* scroll = root->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(button);
    button->click();
}

} // namespace v3_bench
