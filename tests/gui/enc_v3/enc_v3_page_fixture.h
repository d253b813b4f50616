#pragma once

// The v3 page fixture with the fake device answering as an encoder v3, and the page opened
// through its home tile with every text of its bloc's message stream kept. Header-only, shared
// by the encoder v3 page suites.

#include "gui/v3/tarn_v3_page_fixture.h"
#include "page/enc_v3/enc_v3_page.h"

#include <QStringList>

namespace enc_v3_page_test {

struct EncV3Fixture : v3_page_test::Fixture {
    QStringList messages;
    QObject context;

    bool start(const std::function<void(AppSetting&)>& adjust = {})
    {
        messages.clear();
        if (!Fixture::start(adjust))
            return false;
        device->setResource("/index.json", FakeV3Device::sampleEncV3Info());
        return true;
    }

    // The page through the "enc-v3" tile, faded in.
    EncV3Page* openPage()
    {
        auto* page = open<EncV3Page>(QStringLiteral("enc-v3"));
        if (page)
            page->bloc()->streamMessage().listen(&context, [this](const QString& text) { messages << text; });
        QTest::qWait(400);
        return page;
    }
    // Opened, with the identity read and drawn.
    EncV3Page* openRead()
    {
        EncV3Page* page = openPage();
        if (!page || !QTest::qWaitFor([page] { return !page->state().tarnId.isEmpty(); }, 6000))
            return nullptr;
        QTest::qWait(100);
        return page;
    }
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }
};

} // namespace enc_v3_page_test
