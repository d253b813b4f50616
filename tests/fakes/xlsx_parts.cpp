/*
 * Assembles XLSX files as ZIP archives of hand-written XML for reader tests. workbookParts
 * produces the package's parts, makeZip packs them in the order given, and deviceWorkbook combines
 * both for a list of devices. numberedDevices supplies predictable input for it.
 */
#include "fakes/xlsx_parts.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

// Returns an empty array when the archive or one of its entries cannot be opened.
QByteArray makeZip(const ZipParts& parts, bool stored)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto& [name, content] : parts) {
        QuaZipFile file(&zip);
        // Method 0 stores the bytes as they are, so content can be found and altered inside the
        // archive.
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, stored ? 0 : Z_DEFLATED))
            return {};
        file.write(content);
        file.close();
    }
    // Closing writes the central directory into the buffer; without it the bytes are not a
    // complete archive.
    zip.close();
    return bytes;
}

ZipParts workbookParts(
    const QList<std::pair<QString, QByteArray>>& sheets, const QList<QByteArray>& sharedStrings)
{
    const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const QByteArray rns = R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

    QByteArray workbook = "<workbook " + ns + " " + rns + "><sheets>";
    QByteArray rels
        = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    ZipParts sheetParts;
    for (int i = 0; i < sheets.size(); ++i) {
        // One number ties a sheet together: the first gets sheetId 1, relationship rId1 and the
        // file sheet1.xml. Names and row bodies are inserted unescaped, so callers pass valid XML.
        const QByteArray n = QByteArray::number(i + 1);
        workbook += "<sheet name=\"" + sheets[i].first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n
            + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + relType
            + "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        sheetParts.append({ QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
            "<worksheet " + ns + "><sheetData>" + sheets[i].second + "</sheetData></worksheet>" });
    }
    workbook += "</sheets></workbook>";

    ZipParts parts;
    parts.append({ QStringLiteral("_rels/.rels"),
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        "<Relationship Id=\"rId1\" Type=\""
            + relType + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>" });
    parts.append({ QStringLiteral("xl/workbook.xml"), workbook });
    if (!sharedStrings.isEmpty()) {
        // The id rSst cannot collide with the sheets' rId1, rId2 and so on. The entry must be
        // added before the relationships element is closed below.
        rels += "<Relationship Id=\"rSst\" Type=\"" + relType
            + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        QByteArray sst = "<sst " + ns + ">";
        for (const QByteArray& si : sharedStrings)
            sst += "<si>" + si + "</si>";
        parts.append({ QStringLiteral("xl/sharedStrings.xml"), sst + "</sst>" });
    }
    parts.append({ QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>" });
    parts += sheetParts;
    return parts;
}

QByteArray deviceWorkbook(const QList<DeviceExcel>& devices)
{
    // Builds an inline string cell, which needs no shared-strings part. Its text is escaped, so
    // characters such as & and < keep the XML well-formed.
    const auto cell = [](const char* column, const QByteArray& row, const QString& text) {
        return "<c r=\"" + QByteArray(column) + row + "\" t=\"inlineStr\"><is><t>"
            + text.toHtmlEscaped().toUtf8() + "</t></is></c>";
    };
    QByteArray rows = "<row r=\"1\">" + cell("B", "1", QStringLiteral("ID"))
        + cell("C", "1", QStringLiteral("tarn id")) + "</row>";
    for (qsizetype i = 0; i < devices.size(); ++i) {
        // Row 1 is the header, so device 0 goes to row 2.
        const QByteArray n = QByteArray::number(i + 2);
        rows += "<row r=\"" + n + "\">" + cell("C", n, devices[i].deviceId) + cell("D", n, devices[i].vCode)
            + cell("E", n, devices[i].imsi) + "</row>";
    }
    return makeZip(workbookParts({ { QStringLiteral("data"), rows } }));
}

QList<DeviceExcel> numberedDevices(int count)
{
    QList<DeviceExcel> devices;
    devices.reserve(count);
    // Predictable and distinct for neighbouring devices: 1 gives code 007919, 2 gives 015838, and
    // 127 gives 1005713 % 1000000, padded to 005713. The IMSI is the base plus the number,
    // 452040000000001 for the first.
    for (int i = 1; i <= count; ++i)
        devices.append({ QStringLiteral("TARN%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("%1").arg((i * 7919) % 1000000, 6, 10, QLatin1Char('0')),
            QString::number(452040000000000LL + i) });
    return devices;
}
