// The home print dialog: device types, one-device print, spreadsheet import and list print.
#include "bloc/bloc_home.h"
#include "fakes/fake_print_service.h"
#include "fakes/gui_find.h"
#include "fakes/test_env.h"
#include "fakes/xlsx_parts.h"
#include "page/home/component/dialog_print.h"
#include "page/home/home_page.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"
#include "widgets/toast.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

QByteArray inlineCell(const char* ref, const char* text)
{
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

} // namespace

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
        bloc()->printUrl = service->url();
    }

    void cleanup()
    {
        dialog_print::setFilePicker({});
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
        for (const char* name : { "tarn-id", "vcode", "imsi" })
            QCOMPARE(field(name)->text(), QString());
        for (const char* model : { "VIREL", "VIREL-CT", "VIREL-ENC", "VIREL CP", "KESP" })
            QVERIFY2(gui_find::button(dialog, QString::fromLatin1(model)), model);
        QCOMPARE(gui_find::allNamed<QAbstractButton>(dialog, QStringLiteral("print")).size(), 2);
        QVERIFY(gui_find::button(dialog, QStringLiteral("chọn file")));
    }

    void printsOneDeviceOfTheChosenType()
    {
        QWidget* dialog = open();
        gui_find::click(printButtons().at(0));
        QTRY_COMPARE(toastText(), QStringLiteral("các trường không được để trống"));

        gui_find::click(gui_find::button(dialog, QStringLiteral("VIREL-ENC")));
        QTest::keyClicks(field("tarn-id"), QStringLiteral("TARN0001"));
        QTest::keyClicks(field("vcode"), QStringLiteral("123456"));
        QTest::keyClicks(field("imsi"), QStringLiteral("452040123456789"));
        // The chips are redrawn from the bloc's stream: the chosen one turns green.
        const QString green = palette_colors::css(palette_colors::green);
        QTRY_VERIFY(gui_find::button(dialog, QStringLiteral("VIREL-ENC"))->styleSheet().contains(green));
        QVERIFY(!gui_find::button(dialog, QStringLiteral("VIREL"))->styleSheet().contains(green));
        gui_find::click(printButtons().at(0));
        QVERIFY(service->waitForRequests(2));
        const auto jobs = FakePrintService::jobsOf(service->requests());
        QCOMPARE(jobs.size(), 1);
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
        QStringList answers { QString(), path, path };
        dialog_print::setFilePicker([&](QWidget*) { return answers.takeFirst(); });
        QAbstractButton* choose = gui_find::button(dialog, QStringLiteral("chọn file"));
        gui_find::click(choose); // cancelled
        QVERIFY(log->contains(QStringLiteral("null")));

        gui_find::click(choose);
        QTRY_VERIFY(gui_find::label(dialog, QStringLiteral("TARN0002")));
        QVERIFY(log->contains(path));
        QVERIFY(log->contains(QStringLiteral("notes")));
        QVERIFY(log->contains(QStringLiteral(">>>TARN0001-111111-452040000000001")));
        QVERIFY(gui_find::label(dialog, QStringLiteral("452040000000001")));
        QVERIFY(!gui_find::label(dialog, QStringLiteral("3"))); // the header and the empty row are not rows

        gui_find::click(choose); // the same file again: its devices twice
        QTRY_VERIFY(gui_find::label(dialog, QStringLiteral("4")));
        QCOMPARE(gui_find::allNamed<QLabel>(dialog, QStringLiteral("TARN0001")).size(), 2);

        field("ip")->clear();
        gui_find::click(printButtons().at(1));
        QTRY_COMPARE(toastText(), QStringLiteral("ip không được để trống"));
        QTest::keyClicks(field("ip"), QStringLiteral("192.168.11.9"));
        field("manufacture")->clear(); // the list prints with an empty title
        gui_find::click(printButtons().at(1));
        QVERIFY(service->waitForRequests(8));
        const auto jobs = FakePrintService::jobsOf(service->requests());
        QStringList ids;
        for (const auto& job : jobs) {
            ids.append(FakePrintService::rowText(job, "func11"));
            QCOMPARE(FakePrintService::rowText(job, "func2"), QString());
            QCOMPARE(FakePrintService::rowText(job, "func16"), QStringLiteral("192.168.11.9"));
        }
        QCOMPARE(ids,
            (QStringList { QStringLiteral("TARN0001"), QStringLiteral("TARN0002"), QStringLiteral("TARN0001"),
                QStringLiteral("TARN0002") }));

        // A new opening starts with no rows and the VIREL type.
        DialogOverlay::closeDialogOf(dialog);
        QTRY_VERIFY(!app->findChild<DialogOverlay*>());
        QWidget* again = open();
        QVERIFY(!gui_find::label(again, QStringLiteral("TARN0001")));
        QCOMPARE(field("manufacture")->text(), QStringLiteral("QUILLA"));
    }

    void unreadableFilesAddNoRows()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/broken.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a workbook");
        file.close();
        QWidget* dialog = open();
        dialog_print::setFilePicker([&](QWidget*) { return path; });
        gui_find::click(gui_find::button(dialog, QStringLiteral("chọn file")));
        QTRY_VERIFY(log->anyStartsWith(QStringLiteral("xlsx: ")));
        QVERIFY(!gui_find::label(dialog, QStringLiteral("1")));
        QVERIFY(!Toast::current(app.get()));
    }

private:
    BlocHome* bloc() const { return app->findChild<HomePage*>()->bloc(); }

    QWidget* open()
    {
        gui_find::click(gui_find::button(app.get(), QStringLiteral("print")));
        auto* overlay = app->findChild<DialogOverlay*>();
        if (overlay)
            QTest::qWait(250); // let it slide into place
        return overlay;
    }

    QString toastText() const
    {
        Toast* toast = Toast::current(app.get());
        return toast ? toast->text() : QString();
    }

    QLineEdit* field(const char* name) const { return gui_find::field(app.get(), QString::fromLatin1(name)); }
    QList<QAbstractButton*> printButtons() const
    {
        return gui_find::allNamed<QAbstractButton>(app->findChild<DialogOverlay*>(), QStringLiteral("print"));
    }

    std::unique_ptr<TestHome> home;
    std::unique_ptr<DebugLogCapture> log;
    std::unique_ptr<MyApp> app;
    std::unique_ptr<FakePrintService> service;
};

QTEST_MAIN(TestDialogPrint)
#include "test_dialog_print.moc"
