// The home print dialog: device types, one-device print, spreadsheet import and list print.
#include "bloc/bloc_home.h"
#include "bloc/print/label_job.h"
#include "bloc/print/label_settings.h"
#include "fakes/fake_print_service.h"
#include "fakes/gui_find.h"
#include "fakes/test_env.h"
#include "fakes/xlsx_parts.h"
#include "page/home/component/device_rows_view.h"
#include "page/home/component/dialog_print.h"
#include "page/home/home_page.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace {

// The text stands in the cell itself instead of in the workbook's shared string table. It is
// inserted unescaped, so callers must pass text without XML special characters.
QByteArray inlineCell(const char* ref, const char* text)
{
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// What a row of the list shows: its number, id, code and IMSI.
QStringList shownRow(const QAbstractItemView* view, int row)
{
    QStringList cells;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        cells.append(view->model()->index(row, column).data().toString());
    return cells;
}

// The cells shownRow should return for this device. The number counts from one while model rows
// count from zero, so model row 0 is compared with number 1.
QStringList rowOf(int number, const DeviceExcel& device)
{
    return { QString::number(number), device.deviceId, device.vCode, device.imsi };
}

// A device whose id and code are far longer than a cell shows, each ending in its own mark.
const DeviceExcel& longDevice()
{
    // Built once and kept, because the code alone has 32 Mi characters, which is 64 MiB as UTF-16.
    static const DeviceExcel device { QString(40000, QLatin1Char('i')) + QStringLiteral("-ID-END"),
        QString(32 * 1024 * 1024, QLatin1Char('c')) + QStringLiteral("-CODE-END"),
        QStringLiteral("452040000000001") };
    return device;
}

} // namespace

// Each test works the home page's print dialog in a started application, with a fake service
// taking the place of the printer. Input goes in through clicks, keys and a replaced file picker;
// results are read from the list, the toast, the captured log and the requests the service
// received. Imports and prints finish through the event loop, so their results are waited for
// rather than read at once.
class TestDialogPrint : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home = std::make_unique<TestHome>();
        log = std::make_unique<DebugLogCapture>();
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        app = std::move(started.app);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        service = std::make_unique<FakePrintService>();
        // Set after the start, when the home page and its bloc exist, and before a test can print,
        // so that jobs reach the fake service.
        bloc()->printUrl = service->url();
    }

    void cleanup()
    {
        // The pickers capture locals of the test by reference, and those are gone by now, so the
        // picker is cleared before anything else is taken down.
        dialog_print::setFilePicker({});
        // The application goes before the service it prints to, the store it uses and the log that
        // captures its lines.
        app.reset();
        service.reset();
        store::closeAll();
        log.reset();
        home.reset();
    }

    void opensWithItsFieldsAndTypes()
    {
        QWidget* dialog = open();
        for (const char* text :
            { "in thông tin thiết bị", "LOẠI THIẾT BỊ", "IN MỘT THIẾT BỊ", "IN DANH SÁCH THIẾT BỊ" })
            QVERIFY2(gui_find::label(dialog, QString::fromUtf8(text)), text);
        QCOMPARE(field("ip")->text(), QStringLiteral("https://192.168.11.102"));
        QCOMPARE(field("manufacture")->text(), QStringLiteral("QUILLA"));
        // The address and the maker come filled in, but the three fields that identify a device
        // must start empty.
        for (const char* name : { "tarn-id", "vcode", "imsi" })
            QCOMPARE(field(name)->text(), QString());
        for (const char* model : { "VIREL", "VIREL-CT", "VIREL-ENC", "VIREL CP", "KESP" })
            QVERIFY2(gui_find::button(dialog, QString::fromLatin1(model)), model);
        // One button prints the single device and the other the list. The other tests take them by
        // position, 0 and 1, so their order matters.
        QCOMPARE(gui_find::allNamed<QAbstractButton>(dialog, QStringLiteral("print")).size(), 2);
        QVERIFY(gui_find::button(dialog, QStringLiteral("chọn file")));
    }

    void printsOneDeviceOfTheChosenType()
    {
        QWidget* dialog = open();
        // Nothing has been typed yet, so this click must be refused. The single job counted
        // further down also shows that it sent nothing.
        gui_find::click(printButtons().at(0));
        QTRY_COMPARE(toastText(), QStringLiteral("các trường không được để trống"));

        gui_find::click(gui_find::button(dialog, QStringLiteral("VIREL-ENC")));
        QTest::keyClicks(field("tarn-id"), QStringLiteral("TARN0001"));
        QTest::keyClicks(field("vcode"), QStringLiteral("123456"));
        QTest::keyClicks(field("imsi"), QStringLiteral("452040123456789"));
        // The chips are redrawn from the bloc's stream: the chosen one turns green.
        const QString green = palette_colors::css(palette_colors::green);
        // The button is looked up again on each try, because a redraw may replace the chip and
        // leave an older pointer dangling.
        QTRY_VERIFY(gui_find::button(dialog, QStringLiteral("VIREL-ENC"))->styleSheet().contains(green));
        QVERIFY(!gui_find::button(dialog, QStringLiteral("VIREL"))->styleSheet().contains(green));
        gui_find::click(printButtons().at(0));
        // A job takes two requests: one device gives 2, the four imported rows of the next test
        // give 8, and a list of 500 gives 1000.
        QVERIFY(service->waitForRequests(2));
        const auto jobs = FakePrintService::jobsOf(service->requests());
        QCOMPARE(jobs.size(), 1);
        // The label carries the model twice, and the input rating below likewise, so both places
        // are checked. The rating follows the chosen type: VIREL-ENC gives 12VDC/1A, whereas the
        // long list test expects 220VAC/50Hz for VIREL.
        for (const char* key : { "func3", "func14" })
            QCOMPARE(FakePrintService::rowText(jobs[0], key), QStringLiteral("Model: VIREL-ENC"));
        for (const char* key : { "func4", "func15" })
            QCOMPARE(FakePrintService::rowText(jobs[0], key), QStringLiteral("Input: 12VDC/1A"));
        QCOMPARE(FakePrintService::rowText(jobs[0], "func5"), QStringLiteral("https://192.168.11.102"));
        QCOMPARE(FakePrintService::rowText(jobs[0], "func2"), QStringLiteral("QUILLA"));
        QCOMPARE(FakePrintService::rowText(jobs[0], "func11"), QStringLiteral("TARN0001"));
        QTRY_COMPARE(toastText(), QStringLiteral("OK"));
    }

    void importsRowsAndPrintsThemAsTheyStood()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/devices.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two sheets, of which "data" holds the devices: id in column C, code in D and IMSI in E,
        // under a header row. The first IMSI is a numeric cell and the second is text; both must
        // come out as the same plain 15 digits. Row 4 has a styled cell without a value.
        file.write(makeZip(
            workbookParts({ { QStringLiteral("notes"), "<row r=\"1\">" + inlineCell("C1", "X") + "</row>" },
                { QStringLiteral("data"),
                    "<row r=\"1\">" + inlineCell("B1", "ID") + inlineCell("C1", "tarn id")
                        + "</row><row r=\"2\">" + inlineCell("C2", "TARN0001") + inlineCell("D2", "111111")
                        + "<c r=\"E2\"><v>452040000000001</v></c>" + "</row><row r=\"3\">"
                        + inlineCell("C3", "TARN0002") + inlineCell("D3", "222222")
                        + inlineCell("E3", "452040000000002")
                        + "</row><row r=\"4\"><c r=\"C4\" s=\"1\"/></row>" } })));
        file.close();

        QWidget* dialog = open();
        // One answer for each click on the choose button, in order: an empty path stands for a
        // cancelled picker, then the same workbook twice.
        QStringList answers { QString(), path, path };
        dialog_print::setFilePicker([&](QWidget*) { return answers.takeFirst(); });
        QAbstractButton* choose = gui_find::button(dialog, QStringLiteral("chọn file"));
        gui_find::click(choose); // cancelled
        QVERIFY(log->contains(QStringLiteral("null")));

        gui_find::click(choose);
        QAbstractItemView* list = rowList(dialog);
        QVERIFY(list);
        QTRY_COMPARE(list->model()->rowCount(), 2); // the header and the empty row are not rows
        QVERIFY(log->contains(path));
        QVERIFY(log->contains(QStringLiteral("notes")));
        // The import logs a line for each device, with id, code and IMSI joined by hyphens. The
        // closing test below counts such lines to learn how far a read has come.
        QVERIFY(log->contains(QStringLiteral(">>>TARN0001-111111-452040000000001")));
        const DeviceExcel first { QStringLiteral("TARN0001"), QStringLiteral("111111"),
            QStringLiteral("452040000000001") };
        const DeviceExcel second { QStringLiteral("TARN0002"), QStringLiteral("222222"),
            QStringLiteral("452040000000002") };
        QCOMPARE(shownRow(list, 0), rowOf(1, first));
        QCOMPARE(shownRow(list, 1), rowOf(2, second));

        // An import appends to the rows already there and the numbering runs on, so the repeated
        // devices become numbers 3 and 4.
        gui_find::click(choose); // the same file again: its devices twice
        QTRY_COMPARE(list->model()->rowCount(), 4);
        QCOMPARE(shownRow(list, 2), rowOf(3, first));
        QCOMPARE(shownRow(list, 3), rowOf(4, second));

        field("ip")->clear();
        gui_find::click(printButtons().at(1));
        QTRY_COMPARE(toastText(), QStringLiteral("ip không được để trống"));
        QTest::keyClicks(field("ip"), QStringLiteral("192.168.11.9"));
        field("manufacture")->clear(); // the list prints with an empty title
        gui_find::click(printButtons().at(1));
        // Four rows at two requests each. The exact list of ids below also proves that the refused
        // click with the empty address printed nothing.
        QVERIFY(service->waitForRequests(8));
        const auto jobs = FakePrintService::jobsOf(service->requests());
        QStringList ids;
        for (const auto& job : jobs) {
            ids.append(FakePrintService::rowText(job, "func11"));
            QCOMPARE(FakePrintService::rowText(job, "func2"), QString());
            // The address is printed just as it was typed, with no scheme put in front.
            QCOMPARE(FakePrintService::rowText(job, "func16"), QStringLiteral("192.168.11.9"));
        }
        // Rows print in list order, and repeated devices are neither merged nor skipped.
        QCOMPARE(ids,
            (QStringList { QStringLiteral("TARN0001"), QStringLiteral("TARN0002"), QStringLiteral("TARN0001"),
                QStringLiteral("TARN0002") }));

        // A new opening starts with no rows and the VIREL type.
        DialogOverlay::closeDialogOf(dialog);
        // The overlay outlives the close call for a while. Opening again before it has gone could
        // make open() find the old dialog.
        QTRY_VERIFY(!app->findChild<DialogOverlay*>());
        QWidget* again = open();
        QVERIFY(rowList(again));
        QCOMPARE(rowList(again)->model()->rowCount(), 0);
        // The maker was cleared in the previous dialog, so the default must come back with a new
        // one.
        QCOMPARE(field("manufacture")->text(), QStringLiteral("QUILLA"));
    }

    // A day's batch: the list shows it is busy while the workbook is read, then every row, the last
    // a scroll away, and the list print sends every row's job in order, as the job builder makes
    // it (each job waits for the previous one's reply, so the longest list is not printed whole).
    void longListShowsEveryRowAndPrintsIt_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("print");
        QTest::newRow("10,000 rows") << 10000 << false;
        QTest::newRow("500 rows, printed") << 500 << true;
    }

    void longListShowsEveryRowAndPrintsIt()
    {
        QFETCH(int, count);
        QFETCH(bool, print);
        const QList<DeviceExcel> devices = numberedDevices(count);
        const QString path = file(QStringLiteral("batch.xlsx"), deviceWorkbook(devices));
        QWidget* dialog = open();
        dialog_print::setFilePicker([&](QWidget*) { return path; });
        gui_find::click(gui_find::button(dialog, QStringLiteral("chọn file")));
        // The rows come back through the event loop: until then the busy bar, named for the file.
        QProgressBar* busy = gui_find::named<QProgressBar>(dialog, QStringLiteral("batch.xlsx"));
        QVERIFY(busy);
        QAbstractItemView* list = rowList(dialog);
        QVERIFY(list);
        // The usual five seconds of a polled check may not be enough to read 10,000 rows, hence
        // the minute.
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), count, 60000);
        QVERIFY(!busy->isVisible());
        QCOMPARE(shownRow(list, 0), rowOf(1, devices.first()));

        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        const QModelIndex last = list->model()->index(count - 1, DeviceRowsModel::DeviceId);
        // At the end of the scroll range the last row must lie fully inside the viewport, not half
        // cut by its lower edge. With 500 rows that is model row 499, shown as number 500.
        QVERIFY(list->viewport()->rect().contains(list->visualRect(last)));
        // Asking the view what lies at the centre of that cell must give the same cell back, so
        // the drawn position and the hit position agree.
        QCOMPARE(list->indexAt(list->visualRect(last).center()), last);
        QCOMPARE(shownRow(list, last.row()), rowOf(count, devices.last()));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        QVERIFY(table && table->tableInterface());
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("IN DANH SÁCH THIẾT BỊ"));
        // A screen reader must get the same four texts as the eye, even for a row that was out of
        // sight when the list was filled.
        for (int column = 0; column < 4; ++column)
            QCOMPARE(table->tableInterface()->cellAt(count - 1, column)->text(QAccessible::Name),
                rowOf(count, devices.last()).at(column));

        if (!print)
            return;
        gui_find::click(printButtons().at(1));
        // Two requests for each row, so 1000 for 500 rows; the limit is four minutes because the
        // jobs go out one after another.
        QVERIFY(service->waitForRequests(2 * count, 240000));
        const auto jobs = FakePrintService::jobsOf(service->requests());
        QCOMPARE(jobs.size(), count);
        const label_print::LabelSettings settings = label_print::readLabelSettings();
        for (int i = 0; i < count; ++i) {
            // The expected job is built from the dialog's untouched defaults, so a changed default
            // address, type, rating or maker has to be changed here as well.
            const label_print::LabelRequest request { devices[i].deviceId, devices[i].vCode, devices[i].imsi,
                QStringLiteral("https://192.168.11.102"), QStringLiteral("VIREL"),
                QStringLiteral("220VAC/50Hz"), QStringLiteral("QUILLA") };
            QCOMPARE(jobs[i].body, buildLabelJob(label_print::LabelFamily::Home, settings, request, 1).text);
        }
    }

    // An id or code longer than a cell shows is shown cut, read out and shown in its tip as far as
    // it is shown, and copied whole, by the copy key and by the context menu's "Copy".
    void cutCellsCopyWhole_data()
    {
        // Declared as int, so the rows below cast the model's column enum: Qt Test requires the
        // type of the data to match the declared column.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("id, copy key") << int(DeviceRowsModel::DeviceId) << false;
        QTest::newRow("id, menu") << int(DeviceRowsModel::DeviceId) << true;
        QTest::newRow("vcode of 32 MiB, copy key") << int(DeviceRowsModel::VCode) << false;
        QTest::newRow("vcode of 32 MiB, menu") << int(DeviceRowsModel::VCode) << true;
    }

    void cutCellsCopyWhole()
    {
        QFETCH(int, column);
        QFETCH(bool, byMenu);
        // Static, so the workbook with the huge code is made once for all four data rows; only the
        // file is written again for each.
        static const QByteArray workbook = deviceWorkbook({ longDevice(), numberedDevices(1).first() });
        const QString path = file(QStringLiteral("long.xlsx"), workbook);
        const QString whole
            = column == DeviceRowsModel::DeviceId ? longDevice().deviceId : longDevice().vCode;
        QWidget* dialog = open();
        dialog_print::setFilePicker([&](QWidget*) { return path; });
        gui_find::click(gui_find::button(dialog, QStringLiteral("chọn file")));
        QAbstractItemView* list = rowList(dialog);
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 60000);

        const QModelIndex cell = list->model()->index(0, column);
        const QString shown = cell.data().toString();
        QCOMPARE(shown, shown_text::bounded(whole));
        // Guards the test itself: if the text were short enough to be shown whole, the copy checks
        // below would prove nothing about cut cells.
        QVERIFY(shown.size() < whole.size());
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(table->tableInterface()->cellAt(0, column)->text(QAccessible::Name), shown);

        // The cell, cut at its column's end, is scrolled to; its tip holds what it shows.
        list->scrollTo(cell);
        // A wide column can reach beyond the viewport, so the point is taken from the visible part
        // of the cell, where mouse events can really land.
        const QPoint at = list->visualRect(cell).intersected(list->viewport()->rect()).center();
        // The tip is requested directly instead of by hovering, which would depend on the
        // platform's delay and pointer.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // The tip is rich text, so it is turned back into plain text first. Zero-width spaces are
        // taken out as well, since they change where lines may break but not what is read.
        QCOMPARE(
            QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText().remove(QChar(0x200B)), shown);
        QToolTip::hideText();

        // Two data rows copy the same cell, so text left by the first could pass for the second if
        // the clipboard were not emptied.
        QGuiApplication::clipboard()->clear();
        if (byMenu) {
            // The click selects the cell under the pointer, and the menu event is then sent
            // separately, at the same point.
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list->viewport(), &menuEvent);
            // The menu can be reached here because the event returns while it is still open; a
            // menu that ran its own event loop would hold the test in the line above.
            QMenu* menu = list->findChild<QMenu*>();
            QVERIFY(menu);
            // Taking value(0) gives null for an empty menu instead of asserting, and the next
            // check reports it.
            QAction* copy = menu->actions().value(0);
            QVERIFY(copy && copy->text() == QStringLiteral("Copy") && copy->isEnabled());
            copy->trigger();
            menu->close();
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::keySequence(list, QKeySequence::Copy);
        }
        // Whichever way the copy was made, exactly the one cell must be selected afterwards,
        // neither the row nor a second cell.
        QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList { cell });
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied.size(), whole.size());
        // Compared with a plain equality, so that a failure does not make Qt Test format two
        // strings of 32 Mi characters. The sizes compared just before already tell a cut copy from
        // an altered one.
        QVERIFY(copied == whole);
    }

    // Closed while a long workbook is read: nothing of it shows afterwards, not even in the dialog
    // opened next, whose own import (behind it on the worker) shows alone. Then the tool is closed
    // while another is read.
    void closedWhileReadingShowsNothing()
    {
        const QList<DeviceExcel> batch = numberedDevices(10000);
        const QString longPath = file(QStringLiteral("batch.xlsx"), deviceWorkbook(batch));
        const QList<DeviceExcel> few { { QStringLiteral("A1"), QStringLiteral("111111"),
                                           QStringLiteral("1") },
            { QStringLiteral("B2"), QStringLiteral("222222"), QStringLiteral("2") } };
        const QString fewPath = file(QStringLiteral("few.xlsx"), deviceWorkbook(few));
        // In order: the read whose dialog is closed, the import that must show alone, and the read
        // under way when the application ends.
        QStringList answers { longPath, fewPath, longPath };
        dialog_print::setFilePicker([&](QWidget*) { return answers.takeFirst(); });

        QWidget* dialog = open();
        gui_find::click(gui_find::button(dialog, QStringLiteral("chọn file")));
        DialogOverlay::closeDialogOf(dialog); // the rows come back through the event loop: not yet
        QTRY_VERIFY(!app->findChild<DialogOverlay*>());

        QWidget* again = open();
        gui_find::click(gui_find::button(again, QStringLiteral("chọn file")));
        QAbstractItemView* list = rowList(again);
        QVERIFY(list);
        // Exactly 2 rows: had the closed dialog's import been delivered here too, there would be
        // 10,002.
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 60000);
        // The first was read whole before it.
        const QString lastLine = QStringLiteral(">>>") + batch.last().deviceId + u'-' + batch.last().vCode
            + u'-' + batch.last().imsi;
        QCOMPARE(log->lines().count(lastLine), 1);
        QCOMPARE(shownRow(list, 0), rowOf(1, few[0]));
        QCOMPARE(shownRow(list, 1), rowOf(2, few[1]));
        QVERIFY(!gui_find::named<QProgressBar>(again, QStringLiteral("few.xlsx")));

        gui_find::click(gui_find::button(again, QStringLiteral("chọn file")));
        // The busy bar shows that the third import has started and not yet come back, which is the
        // state the close below has to meet.
        QVERIFY(gui_find::named<QProgressBar>(again, QStringLiteral("batch.xlsx")));
        // The tool closed, as its run ends it, with the import on the worker.
        app->close();
        // Destroyed here rather than in cleanup, where resetting the empty pointer again does
        // nothing.
        app.reset();
        // The line appears a second time, so the read runs to its last row even with the
        // application gone. The log capture must therefore outlive the application.
        QTRY_COMPARE_WITH_TIMEOUT(log->lines().count(lastLine), 2, 60000);
        // Keeps the event loop turning, so that a result delivered to the destroyed dialog would
        // fail inside this test and not in a later one.
        QTest::qWait(100); // its end comes back to nobody
    }

    void unreadableFilesAddNoRows()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/broken.xlsx");
        // This local hides the file() helper, and the local directory hides the member of the same
        // name.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a workbook");
        file.close();
        QWidget* dialog = open();
        dialog_print::setFilePicker([&](QWidget*) { return path; });
        gui_find::click(gui_find::button(dialog, QStringLiteral("chọn file")));
        QTRY_VERIFY(log->anyStartsWith(QStringLiteral("xlsx: ")));
        QTRY_VERIFY(!gui_find::named<QProgressBar>(dialog, QStringLiteral("broken.xlsx")));
        QVERIFY(rowList(dialog));
        QCOMPARE(rowList(dialog)->model()->rowCount(), 0);
        // An unreadable workbook is reported in the log alone; the technician sees the busy bar go
        // and the list stay empty, with no toast.
        QVERIFY(!Toast::current(app.get()));
    }

private:
    // Looked up from the running application at each call, so it can be used only between the
    // start in init and the reset of app.
    BlocHome* bloc() const { return app->findChild<HomePage*>()->bloc(); }

    // Clicks the home page's own print button and returns the overlay, or null if none came up.
    // The dialog's two buttons bear the same name, so call this with no dialog open.
    QWidget* open()
    {
        gui_find::click(gui_find::button(app.get(), QStringLiteral("print")));
        auto* overlay = app->findChild<DialogOverlay*>();
        if (overlay)
            QTest::qWait(250); // let it slide into place
        return overlay;
    }

    // The section's label shows the same text; the widget type picks out the list. The list
    // belongs to its dialog, so look it up again after each opening.
    QAbstractItemView* rowList(QWidget* dialog) const
    {
        return gui_find::named<QAbstractItemView>(dialog, QStringLiteral("IN DANH SÁCH THIẾT BỊ"));
    }

    // Writes a workbook into the shared directory and returns its path. On failure the path is
    // empty, just like a cancelled picker, so the test then fails while waiting for its rows.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + u'/' + name;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // Empty while no toast is up, which lets the callers poll until the expected text appears.
    QString toastText() const
    {
        Toast* toast = Toast::current(app.get());
        return toast ? toast->text() : QString();
    }

    QLineEdit* field(const char* name) const { return gui_find::field(app.get(), QString::fromLatin1(name)); }
    // The dialog's print buttons, the single device's first and the list's second. A dialog must
    // be open.
    QList<QAbstractButton*> printButtons() const
    {
        return gui_find::allNamed<QAbstractButton>(app->findChild<DialogOverlay*>(), QStringLiteral("print"));
    }

    // One test object serves the whole run, so init fills these afresh and cleanup empties them in
    // its own order. Plain destruction would run backwards through the declarations and take the
    // service away before the application.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<DebugLogCapture> log;
    std::unique_ptr<MyApp> app;
    std::unique_ptr<FakePrintService> service;
    // Lives for the whole run, unlike the members above. Tests that write the same name, such as
    // batch.xlsx, overwrite each other's file.
    QTemporaryDir dir;
};

QTEST_MAIN(TestDialogPrint)
#include "test_dialog_print.moc"
