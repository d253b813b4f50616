#pragma once

// One bulletin composed as a technician composes it, in the dialog a page's bulletin button
// opened: the library holds "sáng.mp3" (30 s), the bulletin is named "Bản tin sáng", that file is
// added from the add-media dialog, then "Xác nhận". Header-only, for the page suites.

#include "fakes/fake_media_library.h"
#include "fakes/gui_find.h"
#include "widgets/dialog_overlay.h"

#include <QTest>
#include <QToolButton>

namespace bulletin_steps {

// The media library's one file.
inline void stockOneFile(FakeMediaLibrary& library)
{
    FakeMedia item;
    item.mid = 12;
    item.name = QStringLiteral("sáng.mp3");
    item.size = 48000;
    item.cs = 1234;
    item.duration = 30;
    item.url = QStringLiteral("http://127.0.0.1/a.mp3");
    library.items = { item };
}

// The dialog on top of `window`; null when none is open.
inline QWidget* topDialog(const QWidget* window)
{
    const QList<DialogOverlay*> open = window->findChildren<DialogOverlay*>();
    return open.isEmpty() ? nullptr : static_cast<QWidget*>(open.last());
}

// Fills the bulletin dialog opening over `window` and confirms it (a failed step fails the test).
inline void composeAndConfirm(QWidget* window)
{
    auto top = [window] { return topDialog(window); };
    QTRY_VERIFY(top() && gui_find::button(top(), QStringLiteral("Xác nhận")));
    QWidget* dialog = top();
    gui_find::field(dialog, QStringLiteral("1. Tên bản tin"))->setText(QStringLiteral("Bản tin sáng"));
    QToolButton* add = nullptr;
    QTRY_VERIFY((add = gui_find::named<QToolButton>(dialog, QStringLiteral("add 1"))));
    gui_find::click(add);
    QTRY_VERIFY(top() != dialog && gui_find::button(top(), QStringLiteral("sáng.mp3")));
    gui_find::click(gui_find::button(top(), QStringLiteral("sáng.mp3")));
    QTRY_COMPARE(top(), dialog);
    QTRY_VERIFY(gui_find::label(dialog, QStringLiteral("Tổng thời lượng: 00:00:30")));
    gui_find::click(gui_find::button(dialog, QStringLiteral("Xác nhận")));
}

} // namespace bulletin_steps
