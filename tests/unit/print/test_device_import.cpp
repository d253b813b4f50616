/*
 * Builds small xlsx workbooks in memory, passes them to importDevices, and compares both the
 * returned devices and the debug log. Good input must yield devices in row order; faulty input
 * must yield none and log none.
 */
#include "bloc/print/device_excel_import.h"
#include "fakes/xlsx_parts.h"
#include "platform/debug_log.h"

#include <QtTest>

using namespace label_print;

namespace {

// One line per device; the separators keep empty fields visible, as in "TARN0002||".
QStringList dump(const QList<DeviceExcel>& devices)
{
    QStringList out;
    for (const DeviceExcel& d : devices)
        out.append(d.deviceId + u'|' + d.vCode + u'|' + d.imsi);
    return out;
}

// An inline string cell, so the workbook needs no shared string table for it.
QByteArray cell(const char* ref, const char* text)
{
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

} // namespace

class TestDeviceImport : public QObject {
    Q_OBJECT
private slots:
    // Columns C, D and E supply the three fields, and one filled field is enough for a device. The
    // header row gives none, though "Id" and "id" in column B do not exclude rows 3 and 4. Row 5
    // is absent, rows 7 and 8 hold only styling, and row 9 has nothing but column A. E2 is a plain
    // number whose 15 digits must survive unchanged.
    void readsTheDevicesOfTheDataSheet()
    {
        const QByteArray data = "<row r=\"1\">" + cell("A1", "STT") + cell("B1", "ID") + cell("C1", "tarn id")
            + "</row><row r=\"2\">" + cell("A2", "1") + cell("C2", "TARN0001") + cell("D2", "123456")
            + "<c r=\"E2\"><v>452040123456789</v></c>" + cell("F2", "ghi chú") + "</row>" + "<row r=\"3\">"
            + cell("B3", "Id") + cell("C3", "TARN0002") + "</row>" + "<row r=\"4\">" + cell("B4", "id")
            + cell("E4", "452040000000004") + "</row>" + "<row r=\"6\">" + cell("C6", "TARN0006")
            + cell("D6", "6") + "</row>"
            + "<row r=\"7\"><c r=\"C7\" s=\"1\"/><c r=\"D7\" s=\"1\"/><c r=\"E7\" s=\"1\"/></row>"
            + "<row r=\"8\" s=\"1\" customFormat=\"1\"/>" + "<row r=\"9\">" + cell("A9", "9") + "</row>";
        // Filled in the same columns and placed first, so choosing a sheet by position would
        // return NOT0001.
        const QByteArray other
            = "<row r=\"1\">" + cell("C1", "NOT0001") + cell("D1", "1") + cell("E1", "2") + "</row>";
        DebugLogCapture log;
        const auto devices = importDevices(
            makeZip(workbookParts({ { QStringLiteral("notes"), other }, { QStringLiteral("data"), data } })));
        QCOMPARE(dump(devices),
            (QStringList { QStringLiteral("TARN0001|123456|452040123456789"), QStringLiteral("TARN0002||"),
                QStringLiteral("||452040000000004"), QStringLiteral("TARN0006|6|") }));
        // Each sheet's name in the workbook's order, then each device read.
        QCOMPARE(log.lines().mid(0, 2), (QStringList { QStringLiteral("notes"), QStringLiteral("data") }));
        QVERIFY(log.contains(QStringLiteral(">>>TARN0001-123456-452040123456789")));
        QVERIFY(log.contains(QStringLiteral(">>>TARN0006-6-")));
    }

    void unreadableWorkbooksGiveNoDevices_data()
    {
        QTest::addColumn<QByteArray>("file");
        // A valid device row, so an empty result is due to the fault in each case: here the sheet
        // name "Data", which does not match "data".
        const QByteArray row = "<row r=\"2\">" + cell("C2", "TARN0001") + "</row>";
        QTest::newRow("no sheet data") << makeZip(workbookParts({ { QStringLiteral("Data"), row } }));
        QTest::newRow("not a workbook") << QByteArray("STT,ID\n1,TARN0001\n");
        QTest::newRow("sheet cut short")
            << makeZip(workbookParts({ { QStringLiteral("data"), row + "<row><c><v>1" } }));
    }

    void unreadableWorkbooksGiveNoDevices()
    {
        QFETCH(QByteArray, file);
        // Must exist before the import runs in order to catch its lines.
        DebugLogCapture log;
        QVERIFY(importDevices(file).isEmpty());
        // Rows read before the fault showed are not logged as devices either.
        QVERIFY2(!log.anyStartsWith(QStringLiteral(">>>")), qPrintable(log.lines().join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestDeviceImport)
#include "test_device_import.moc"
