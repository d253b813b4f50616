#pragma once

// The v3 page fixture for the three source-system editions: the fake device on 127.0.0.2 with
// the gateway identity (and, for Obel and Sarn, a playlist naming its media by a text), the fake
// administration server, the fake IoT platform as the deployment's platform, the fake print
// service as the settings' printer; an edition page opened through its home tile with every text
// of its bloc's message stream kept, and the debug log captured from the start. Header-only,
// shared by the edition page suites.

#include "fakes/fake_iot_platform.h"
#include "fakes/fake_print_service.h"
#include "gui/v3/tarn_v3_page_fixture.h"
#include "page/htn/htn_pages.h"
#include "platform/debug_log.h"

#include <QStringList>

#include <memory>

Q_DECLARE_METATYPE(HtnEdition)

namespace htn_page_test {

using namespace v3_page_test;

// The device id of the sample identity.
inline const QString kDevice = QStringLiteral("V3TEST0001");
// The key and channels the platform's bootstrap record gives the Obel and Sarn pages; the
// identity's own ("key-1", "chan-1") are never theirs.
inline const QString kBootKey = QStringLiteral("boot-key");
inline const QString kBootChannel = QStringLiteral("boot-chan");

struct EditionFacts {
    const char* name;
    const char* tile;
    const char* location;
    const char* title;
};

inline const EditionFacts& facts(HtnEdition edition)
{
    static const EditionFacts all[] = {
        { "Brask", "htn\nbrask", "/home/htnBrask", "Hệ thống nguồn Brask" },
        { "Obel", "htn\nquilla", "/home/htnObel", "Hệ thống nguồn Quilla" },
        { "Sarn", "htn\nsarn", "/home/htnSarn", "Sarn HTN QLF" },
    };
    return all[int(edition)];
}

// One data row per edition, named after it.
inline void editionRows()
{
    QTest::addColumn<HtnEdition>("edition");
    for (HtnEdition edition : { HtnEdition::Brask, HtnEdition::Obel, HtnEdition::Sarn })
        QTest::newRow(facts(edition).name) << edition;
}

struct HtnFixture : Fixture {
    std::unique_ptr<FakeIotPlatform> platform;
    std::unique_ptr<FakePrintService> printer;
    std::unique_ptr<DebugLogCapture> log;
    QStringList messages;
    std::unique_ptr<QObject> context;
    // Secrets the test configured beyond the fixture's own; none may reach the log.
    QStringList secrets;

    bool start(HtnEdition edition, const std::function<void(AppSetting&)>& adjust = {})
    {
        messages.clear();
        secrets.clear();
        log = std::make_unique<DebugLogCapture>();
        platform = std::make_unique<FakeIotPlatform>();
        printer = std::make_unique<FakePrintService>();
        const QString printUrl = printer->url();
        if (!Fixture::start([&](AppSetting& s) {
                s.print_url = printUrl;
                if (adjust)
                    adjust(s);
            }))
            return false;
        deployment->set(QStringLiteral("servers/iot_platform_base_url"), platform->baseUrl());
        if (edition != HtnEdition::Brask)
            device->setResource("/player.json", FakeV3Device::samplePlayerString());
        return true;
    }

    void stop()
    {
        context.reset();
        Fixture::stop();
        platform.reset();
        printer.reset();
        log.reset();
    }
    // stop(), failing the test when the captured log holds a configured secret.
    void stopCheckingSecrets()
    {
        const QStringList leaked = leakedSecrets();
        stop();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QStringLiteral(", "))));
    }

    // The Obel and Sarn pages' target: the platform knows the sample device with its bootstrap
    // record and takes commands on its first channel.
    void knowTheDevice()
    {
        platform->setBootstrap(kDevice,
            FakeHttpReply::json(200,
                FakeIotPlatform::bootstrapBody(
                    QStringLiteral("thing-b"), kBootKey, { kBootChannel, QStringLiteral("boot-chan-2") })));
        platform->acceptMessages(kBootChannel);
    }

    // The edition's page through its home tile, faded in.
    V3FamilyPageBody* openPage(HtnEdition edition)
    {
        QAbstractButton* tile = gui_find::button(app.get(), QString::fromUtf8(facts(edition).tile));
        if (!tile)
            return nullptr;
        // A page left a moment ago may not have gone yet: the new one is the page opened now.
        const QList<V3FamilyPageBody*> before = app->findChildren<V3FamilyPageBody*>();
        gui_find::click(tile);
        V3FamilyPageBody* page = nullptr;
        for (V3FamilyPageBody* each : app->findChildren<V3FamilyPageBody*>())
            if (!before.contains(each))
                page = each;
        if (page) {
            context = std::make_unique<QObject>();
            page->blocCore()->streamMessage().listen(
                context.get(), [this](const QString& text) { messages << text; });
        }
        QTest::qWait(400);
        return page;
    }
    // Opened, with the identity read and drawn.
    V3FamilyPageBody* openRead(HtnEdition edition)
    {
        V3FamilyPageBody* page = openPage(edition);
        if (!page || !QTest::qWaitFor([page] { return !page->state().tarnId.isEmpty(); }, 6000))
            return nullptr;
        QTest::qWait(100);
        return page;
    }
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }

    // Every configured secret found in the captured log; empty when none leaked.
    QStringList leakedSecrets() const
    {
        QStringList all { QStringLiteral("pw-device"), QStringLiteral("pw-admin"), QStringLiteral("tok-1"),
            QStringLiteral("key-1"), kBootKey };
        all += secrets;
        QStringList leaked;
        if (!log)
            return leaked;
        for (const QString& secret : all)
            if (!secret.isEmpty() && log->anyContains(secret))
                leaked << secret;
        return leaked;
    }
};

} // namespace htn_page_test
