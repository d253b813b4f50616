// The home print dialog at the tool's default window size: every control whole inside the box,
// field names kept once filled, and imported texts shown as the characters they are.

#include "fakes/gui_find.h"
#include "fakes/test_env.h"
#include "fakes/xlsx_parts.h"
#include "page/home/component/device_rows_view.h"
#include "page/home/component/dialog_print.h"
#include "page/my_app.h"
#include "page/startup.h"
#include "platform/store.h"
#include "widgets/dialog_overlay.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

class TestDialogPrintLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MyApp> m_app;

    // Opened from the home tile, once it has slid into place.
    QWidget* open()
    {
        gui_find::click(gui_find::button(m_app.get(), QStringLiteral("print")));
        auto* overlay = m_app->findChild<DialogOverlay*>();
        if (!overlay)
            return nullptr;
        if (!QTest::qWaitFor([overlay] { return !overlay->content()->graphicsEffect(); }))
            return nullptr;
        return overlay->content();
    }

    QString writeWorkbook(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("devices.xlsx"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // Imports `devices` through "chọn file" into the open dialog; its list once it holds `total` rows.
    QAbstractItemView* importInto(QWidget* dialog, const QList<DeviceExcel>& devices, int total)
    {
        const QString path = writeWorkbook(deviceWorkbook(devices));
        dialog_print::setFilePicker([path](QWidget*) { return path; });
        gui_find::click(gui_find::button(dialog, QStringLiteral("chọn file")));
        auto* list = gui_find::named<QAbstractItemView>(dialog, QStringLiteral("IN DANH SÁCH THIẾT BỊ"));
        if (!list || !QTest::qWaitFor([&] { return list->model()->rowCount() == total; }, 30000))
            return nullptr;
        QTest::qWait(50); // drawn
        return list;
    }

    QTemporaryDir m_dir;

private slots:
    // The tool's look: its fonts and style, as the screenshots show it.
    void initTestCase() { startup::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance())); }

    void init()
    {
        m_home = std::make_unique<TestHome>();
        startup::Result started = startup::start();
        QVERIFY2(started.app, qPrintable(started.error));
        m_app = std::move(started.app);
        m_app->show(); // at its default size
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        QCOMPARE(m_app->size(), QSize(1280, 800));
    }

    void cleanup()
    {
        dialog_print::setFilePicker({});
        m_app.reset();
        store::closeAll();
        m_home.reset();
    }

    void everyControlIsWholeInsideTheBox()
    {
        QWidget* dialog = open();
        QVERIFY(dialog);
        QVERIFY(m_app->rect().contains(dialog->geometry()));
        auto* scroll = dialog->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        const QWidget* viewport = scroll->viewport();
        int controls = 0;
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)))
                continue;
            ++controls;
            const QString name = w->accessibleName();
            const QRect place(w->mapTo(viewport, QPoint()), w->size());
            QVERIFY2(place.left() >= 0 && place.right() < viewport->width(), qPrintable(name));
            QVERIFY2(place.top() >= 0 && place.bottom() < viewport->height(), qPrintable(name));
            // As wide as its text needs: nothing of "print" or "KESP" cut off.
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name));
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                QVERIFY2(w->fontMetrics().horizontalAdvance(button->text()) < w->width(), qPrintable(name));
        }
        QCOMPARE(controls, 5 + 5 + 3); // the chips, the fields, the three buttons
    }

    void filledFieldsKeepTheirNames()
    {
        QWidget* dialog = open();
        QVERIFY(dialog);
        for (const char* name : { "ip", "manufacture", "tarn-id", "vcode", "imsi" }) {
            QLineEdit* field = gui_find::field(dialog, QString::fromLatin1(name));
            QVERIFY2(field, name);
            QTest::keyClicks(field, QStringLiteral("12345"));
            QVERIFY(!field->text().isEmpty());
            QLabel* label = gui_find::label(field, QString::fromLatin1(name));
            QVERIFY2(label && label->isVisible(), name);
            QVERIFY2(field->rect().contains(label->geometry()), name);
            // Above the text, not over it.
            const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QVERIFY2(label->geometry().bottom() < cursor.top(), name);
        }
    }

    // A spreadsheet cell that looks like markup lists as the characters it holds.
    void importedTextIsPlain()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/devices.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(makeZip(workbookParts({ { QStringLiteral("data"),
            "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>&lt;b&gt;x&lt;/b&gt;</t></is></c>"
            "<c r=\"D2\" t=\"inlineStr\"><is><t>111111</t></is></c>"
            "<c r=\"E2\" t=\"inlineStr\"><is><t>&lt;img src=\"q.png\"&gt;</t></is></c></row>" } })));
        file.close();
        QWidget* dialog = open();
        QVERIFY(dialog);
        dialog_print::setFilePicker([&](QWidget*) { return path; });
        gui_find::click(gui_find::button(dialog, QStringLiteral("chọn file")));
        auto* list = gui_find::named<QAbstractItemView>(dialog, QStringLiteral("IN DANH SÁCH THIẾT BỊ"));
        QVERIFY(list);
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        const QList<std::pair<int, QString>> cells { { 1, QStringLiteral("<b>x</b>") },
            { 3, QStringLiteral("<img src=\"q.png\">") } };
        for (const auto& [column, text] : cells) {
            const QModelIndex cell = list->model()->index(0, column);
            QCOMPARE(cell.data().toString(), text);
            // What is drawn is what a screen reader reads: the text itself, not its rendering.
            QCOMPARE(table->tableInterface()->cellAt(0, column)->text(QAccessible::Name), text);
            QVERIFY(list->sizeHintForIndex(cell).width() >= list->fontMetrics().horizontalAdvance(text));
        }
    }

    // Ten rows, then long cells: the list fills the box under the buttons, every line as high as
    // the others and whole, a long cell cut at its column's end. With TARN_SCREENSHOT naming a
    // file, the dialog with the ten rows is saved there, and with the long cells beside it
    // ("-long" before the extension).
    void listFillsTheBoxUnderTheButtons()
    {
        QWidget* dialog = open();
        QVERIFY(dialog);
        auto* scroll = dialog->findChild<QScrollArea*>();
        const QList<DeviceExcel> ten = numberedDevices(10);
        QAbstractItemView* list = importInto(dialog, ten, 10);
        QVERIFY(list);
        const QRect place(list->mapTo(scroll->viewport(), QPoint()), list->size());
        QVERIFY(scroll->viewport()->rect().contains(place));
        QAbstractButton* choose = gui_find::button(dialog, QStringLiteral("chọn file"));
        QVERIFY(list->mapTo(dialog, QPoint()).y() >= choose->mapTo(dialog, QPoint(0, choose->height())).y());
        const int line = list->visualRect(list->model()->index(0, 1)).height();
        QVERIFY(line >= list->fontMetrics().height());
        for (int row = 0; row < ten.size(); ++row) {
            const QRect cell = list->visualRect(list->model()->index(row, DeviceRowsModel::Imsi));
            QVERIFY2(list->viewport()->rect().contains(cell), qPrintable(QString::number(row)));
            QCOMPARE(cell.height(), line);
            // The IMSI whole in its column.
            QVERIFY(cell.width() > list->fontMetrics().horizontalAdvance(ten[row].imsi));
        }
        const QString shot = qEnvironmentVariable("TARN_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(m_app->grab().save(shot));

        DeviceExcel long1 { QString(5000, QLatin1Char('W')), QString(300, QLatin1Char('7')),
            QString(200, QLatin1Char('4')) };
        DeviceExcel long2 { QStringLiteral("TARN00000012 ") + QString(100, QLatin1Char('x'))
                + QStringLiteral("\nsecond line"),
            QStringLiteral("123456"), QStringLiteral("452040000000012") };
        list = importInto(dialog, { long1, long2 }, 12);
        QVERIFY(list);
        list->scrollToBottom();
        QTest::qWait(50);
        for (int row : { 10, 11 })
            QCOMPARE(list->visualRect(list->model()->index(row, 1)).height(), line);
        // At the end as at the start, no line is cut at an edge.
        for (int row = 0; row < 12; ++row) {
            const QRect cell = list->visualRect(list->model()->index(row, 1));
            QVERIFY2(!cell.intersects(list->viewport()->rect()) || list->viewport()->rect().contains(cell),
                qPrintable(QString::number(row)));
        }
        if (!shot.isEmpty()) {
            QString longShot = shot;
            longShot.insert(shot.lastIndexOf(u'.'), QStringLiteral("-long"));
            QVERIFY(m_app->grab().save(longShot));
        }
    }
};

QTEST_MAIN(TestDialogPrintLayout)
#include "test_dialog_print_layout.moc"
