#include "fakes/xlsx_parts.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

QByteArray makeZip(const ZipParts& parts, bool stored)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto& [name, content] : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, stored ? 0 : Z_DEFLATED))
            return {};
        file.write(content);
        file.close();
    }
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
