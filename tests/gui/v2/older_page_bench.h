#pragma once

// A device page of the older lines (the v2 gateway, the legacy encoder) over the page fixture:
// opened from its home tile, every text of its bloc's message stream kept in `messages`.
// Header-only, shared by their suites.

#include "gui/v3/tarn_v3_page_fixture.h"

#include <QStringList>
#include <QTest>

namespace v3_page_test {

template <class Page> struct PageBench : Fixture {
    explicit PageBench(QString homeTile)
        : tile(std::move(homeTile))
    {
    }

    Page* openPage()
    {
        Page* page = open<Page>(tile);
        if (page)
            page->bloc()->streamMessage().listen(&context, [this](const QString& text) { messages << text; });
        return page;
    }

    // Opened, with the first reads in and the device record held.
    Page* openRead()
    {
        Page* page = openPage();
        if (!page || !device->waitForPath("/gsm.json", 1, 6000)
            || !QTest::qWaitFor([page] { return page->heldInfo().has_value(); }, 5000))
            return nullptr;
        QTest::qWait(300);
        return page;
    }

    const QString tile;
    QStringList messages;
    QObject context;
};

} // namespace v3_page_test
