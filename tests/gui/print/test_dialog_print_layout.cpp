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
#include <QTextDocumentFragment>
#include <QToolTip>

namespace {

// Ids of the lengths workbooks hold, capitals, digits and dashes, each with an ordinary code and IMSI.
QList<DeviceExcel> longIdDevices()
{
    QList<DeviceExcel> devices;
    int n = 0;
    for (const char* id : { "V3-GW-HN-2024-000123", "TARN-V3-GW-2024-000123", "TARN-V3-GW-HN-2024-00123",
             "TARN-V3-GW-HN-2024-000123-A1", "TARN-V3-GW-HN-2024-000123-001-B2",
             "TARN-V3-GW-HANOI-2024-000123-0001-B2-WXY" })
        devices.append(
            { QString::fromLatin1(id), QStringLiteral("%1").arg(++n * 111111, 6, 10, QLatin1Char('0')),
                QString::number(452040000000100LL + n) });
    return devices;
}

// The space the style leaves on each side of a cell's text.
int textMargin(const QWidget* view)
{
    return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

// Whether the cell's text fits its cell, as the view draws it.
bool readsWhole(const QAbstractItemView* view, const QModelIndex& cell)
{
    const qreal text = QFontMetricsF(view->font()).horizontalAdvance(cell.data().toString());
    return view->visualRect(cell).width() - 2 * textMargin(view) >= text;
}

} // namespace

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

    // Every id, code and IMSI a workbook holds reads whole at the default window size, among
    // ordinary rows, more than the list shows at once: each cell as wide as its text, the list scrolling
    // sideways to show it where the columns need more than the list's width, its lines still whole.
    void longTextsReadWhole_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("vcode");
        QTest::addColumn<QString>("imsi");
        const QString code = QStringLiteral("123456");
        const QString imsi = QStringLiteral("452040000000099");
        for (const DeviceExcel& device : longIdDevices())
            QTest::addRow("id of %d", int(device.deviceId.size())) << device.deviceId << code << imsi;
        QTest::newRow("id of 40 W") << QString(40, u'W') << code << imsi;
        QTest::newRow("code of 24") << QStringLiteral("TARN00000099")
                                    << QStringLiteral("8AF3-22C1-90BD-7E41-5A6F") << imsi;
        QTest::newRow("IMSI of 21") << QStringLiteral("TARN00000099") << code
                                    << QStringLiteral("452040123456789012345");
        QTest::newRow("all three long")
            << QStringLiteral("TARN-V3-GW-HANOI-2024-000123-0001-B2-WXY")
            << QStringLiteral("8AF3-22C1-90BD-7E41-5A6F") << QStringLiteral("452040123456789012345");
    }

    void longTextsReadWhole()
    {
        QFETCH(QString, id);
        QFETCH(QString, vcode);
        QFETCH(QString, imsi);
        QWidget* dialog = open();
        QVERIFY(dialog);
        QList<DeviceExcel> devices = numberedDevices(30);
        devices.insert(4, { id, vcode, imsi });
        QAbstractItemView* list = importInto(dialog, devices, 31);
        QVERIFY(list);
        const QRect viewport = list->viewport()->rect();
        for (int row = 0; row < devices.size(); ++row) {
            for (int column = DeviceRowsModel::DeviceId; column < DeviceRowsModel::ColumnCount; ++column) {
                const QModelIndex cell = list->model()->index(row, column);
                const QString where = QStringLiteral("row %1, column %2").arg(row).arg(column);
                QVERIFY2(readsWhole(list, cell), qPrintable(where));
                // A scroll away, and then whole on screen (its start, if it is wider than the list).
                list->scrollTo(cell);
                const int left = list->visualRect(cell).left() + textMargin(list);
                const qreal width = QFontMetricsF(list->font()).horizontalAdvance(cell.data().toString());
                QVERIFY2(left >= 0 && (left + width <= viewport.width() || width > viewport.width()),
                    qPrintable(where
                        + QStringLiteral(": %1 to %2 of %3")
                              .arg(left)
                              .arg(left + width)
                              .arg(viewport.width())));
            }
        }
        // Sideways where the texts of a line need more than the list's width, and not where they
        // leave room (a gap between columns aside).
        int need = 0;
        for (int column = DeviceRowsModel::Number; column < DeviceRowsModel::ColumnCount; ++column)
            need += int(std::ceil(QFontMetricsF(list->font())
                                      .horizontalAdvance(list->model()->index(4, column).data().toString())))
                + 2 * textMargin(list);
        QScrollBar* sideways = list->horizontalScrollBar();
        if (need > viewport.width())
            QVERIFY(sideways->isVisible() && sideways->maximum() > 0);
        if (need + DeviceRowsModel::ColumnCount * 20 < viewport.width())
            QVERIFY(!sideways->isVisible() && sideways->maximum() == 0);
        // With the sideways bar shown as without it, no line is cut at an edge.
        list->scrollToBottom();
        QTest::qWait(50);
        for (int row = 0; row < devices.size(); ++row) {
            const QRect cell = list->visualRect(list->model()->index(row, 0));
            QVERIFY2(!cell.intersects(viewport) || (cell.top() >= 0 && cell.bottom() <= viewport.bottom()),
                qPrintable(QString::number(row)));
        }
    }

    // A text wider than any window is cut at its column's end: it shows whole in the cell's tool
    // tip, which stays within the screen, and reads whole to assistive tools. A cell that shows
    // its text whole has no tip.
    void cutCellShowsWholeInItsTipAndToAssistiveTools()
    {
        QWidget* dialog = open();
        QVERIFY(dialog);
        const QString id = QStringLiteral("TARN-") + QString(1000, u'W') + QStringLiteral("-<b>END</b>");
        const DeviceExcel wide { id, QStringLiteral("123456"), QStringLiteral("452040000000001") };
        QAbstractItemView* list = importInto(dialog, { numberedDevices(1).first(), wide }, 2);
        QVERIFY(list);
        const QModelIndex cut = list->model()->index(1, DeviceRowsModel::DeviceId);
        QCOMPARE(cut.data().toString(), id);
        QVERIFY(!readsWhole(list, cut));
        QVERIFY(list->horizontalScrollBar()->isVisible());

        const auto hover = [list](const QModelIndex& cell) {
            list->scrollTo(cell);
            const QPoint at = list->visualRect(cell).intersected(list->viewport()->rect()).center();
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list->viewport(), &help);
        };
        hover(cut);
        QTRY_VERIFY(QToolTip::isVisible());
        QString tip = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
        tip.remove(QChar(0x200B));
        QCOMPARE(tip, id);
        QLabel* tipLabel = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tipLabel = qobject_cast<QLabel*>(w);
        QVERIFY(tipLabel);
        QVERIFY(tipLabel->screen()->geometry().contains(tipLabel->geometry()));

        QAccessibleInterface* cell = gui_find::accessible(list, id, QAccessible::Cell);
        QVERIFY(cell);
        QCOMPARE(cell->tableCellInterface()->rowIndex(), 1);

        hover(list->model()->index(0, DeviceRowsModel::DeviceId));
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Ten rows, then long ids, then cells longer than any window: the list fills the box under the
    // buttons, every line as high as the others and whole. With TARN_SCREENSHOT naming a file, the
    // dialog with the ten rows is saved there, and with the long ids below them ("-long" before
    // the extension).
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
            QVERIFY(readsWhole(list, list->model()->index(row, DeviceRowsModel::Imsi)));
        }
        const QString shot = qEnvironmentVariable("TARN_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(m_app->grab().save(shot));

        const QList<DeviceExcel> longIds = longIdDevices();
        list = importInto(dialog, longIds, 16);
        QVERIFY(list);
        list->scrollToBottom();
        QTest::qWait(50);
        if (!shot.isEmpty()) {
            QString longShot = shot;
            longShot.insert(shot.lastIndexOf(u'.'), QStringLiteral("-long"));
            QVERIFY(m_app->grab().save(longShot));
        }

        DeviceExcel long1 { QString(5000, QLatin1Char('W')), QString(300, QLatin1Char('7')),
            QString(200, QLatin1Char('4')) };
        DeviceExcel long2 { QStringLiteral("TARN00000012 ") + QString(100, QLatin1Char('x'))
                + QStringLiteral("\nsecond line"),
            QStringLiteral("123456"), QStringLiteral("452040000000012") };
        list = importInto(dialog, { long1, long2 }, 18);
        QVERIFY(list);
        list->scrollToBottom();
        QTest::qWait(50);
        for (int row : { 16, 17 })
            QCOMPARE(list->visualRect(list->model()->index(row, 1)).height(), line);
        // At the end as at the start, no line is cut at an edge, the sideways bar shown.
        QVERIFY(list->horizontalScrollBar()->isVisible());
        const QRect viewport = list->viewport()->rect();
        for (int row = 0; row < 18; ++row) {
            const QRect cell = list->visualRect(list->model()->index(row, 1));
            QVERIFY2(!cell.intersects(viewport) || (cell.top() >= 0 && cell.bottom() <= viewport.bottom()),
                qPrintable(QString::number(row)));
        }
    }
};

QTEST_MAIN(TestDialogPrintLayout)
#include "test_dialog_print_layout.moc"
