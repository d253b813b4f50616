#include "platform/xlsx_reader.h"

#include "platform/debug_log.h"

#include <QBuffer>
#include <QDir>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Relationship {
    QString id;
    QString type;
    QString target; // resolved zip entry name
};

void logError(const QString& text)
{
    debugLog(u"xlsx: "_s + text);
}

QStringView attribute(const QXmlStreamReader& xml, QLatin1StringView name)
{
    return xml.attributes().value(name);
}

// The relationship id of a <sheet>: "r:id" in transitional files, another prefix in strict ones,
// so match the namespaced attribute by its local name.
QString relationshipIdOf(const QXmlStreamReader& xml)
{
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return {};
}

QString directoryOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// Relationship targets are relative to the source part's folder unless they start with "/".
QString resolveTarget(const QString& baseDir, QStringView target)
{
    QString path = target.startsWith(u'/') ? target.mid(1).toString()
        : baseDir.isEmpty()                ? target.toString()
                                           : baseDir + u'/' + target.toString();
    return QDir::cleanPath(path);
}

QString relationshipsPartOf(const QString& part)
{
    const QString dir = directoryOf(part);
    const QString file = part.mid(dir.isEmpty() ? 0 : dir.size() + 1);
    return (dir.isEmpty() ? QString() : dir + u'/') + u"_rels/"_s + file + u".rels"_s;
}

// Opens one entry and hands its XML to the parser. False, logged, when the entry is missing,
// cannot be inflated, fails its checksum or is not well-formed (parsers report their own faults
// with raiseError).
template <typename Parse> bool parsePart(QuaZip& zip, const QString& part, Parse&& parse)
{
    if (!zip.setCurrentFile(part, QuaZip::csInsensitive)) {
        logError(u"missing part "_s + part);
        return false;
    }
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(u"cannot open part "_s + part);
        return false;
    }
    QXmlStreamReader xml(&file);
    parse(xml);
    file.close();
    if (xml.hasError()) {
        logError(part + u": "_s + xml.errorString() + u" at line "_s + QString::number(xml.lineNumber()));
        return false;
    }
    if (file.getZipError() != UNZ_OK) {
        logError(part + u": damaged entry (zip error "_s + QString::number(file.getZipError()) + u')');
        return false;
    }
    return true;
}

std::optional<QList<Relationship>> readRelationships(
    QuaZip& zip, const QString& relsPart, const QString& baseDir)
{
    QList<Relationship> result;
    const bool ok = parsePart(zip, relsPart, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement())
            return;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"Relationship" && attribute(xml, "TargetMode"_L1) != u"External") {
                result.append({ attribute(xml, "Id"_L1).toString(), attribute(xml, "Type"_L1).toString(),
                    resolveTarget(baseDir, attribute(xml, "Target"_L1)) });
            }
            xml.skipCurrentElement();
        }
    });
    if (!ok)
        return std::nullopt;
    return result;
}

// Text of a shared-string item or an inline string: its plain <t>, or its rich-text runs joined.
// Phonetic runs (<rPh>) are reading aids, not part of the text.
QString readStringItem(QXmlStreamReader& xml)
{
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t") {
            text += xml.readElementText();
        } else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return text;
}

std::optional<QStringList> readSharedStrings(QuaZip& zip, const QString& part)
{
    QStringList strings;
    if (part.isEmpty())
        return strings;
    const bool ok = parsePart(zip, part, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement())
            return;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"si")
                strings.append(readStringItem(xml));
            else
                xml.skipCurrentElement();
        }
    });
    if (!ok)
        return std::nullopt;
    return strings;
}

struct CellRef {
    int column = 0;
    int row = 0;
};

CellRef parseCellRef(QStringView ref)
{
    qsizetype letters = 0;
    while (letters < ref.size() && ref[letters].isLetter())
        ++letters;
    CellRef result;
    if (letters == 0 || letters > 3)
        return result;
    result.column = XlsxWorkbook::columnNumber(ref.left(letters));
    bool ok = false;
    const int row = ref.mid(letters).toInt(&ok);
    result.row = ok && row > 0 ? row : 0;
    return result;
}

// One <c>: its stored text, shared strings resolved. Raises an XML error on a shared-string
// index that the table does not hold.
enum class CellType { Stored, Shared, Inline };

CellType cellTypeOf(QStringView type)
{
    return type == u"s" ? CellType::Shared : type == u"inlineStr" ? CellType::Inline : CellType::Stored;
}

QString readCell(QXmlStreamReader& xml, CellType type, const QStringList& sharedStrings)
{
    QString value;
    QString inlineText;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v")
            value = xml.readElementText();
        else if (xml.name() == u"is")
            inlineText = readStringItem(xml);
        else
            xml.skipCurrentElement();
    }
    if (type == CellType::Inline)
        return inlineText;
    if (type == CellType::Shared) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size()) {
            xml.raiseError(u"shared string index out of range: "_s + value);
            return {};
        }
        return sharedStrings.at(index);
    }
    return value;
}

void readSheetData(QXmlStreamReader& xml, const QStringList& sharedStrings, QList<XlsxRow>& rows)
{
    int lastRow = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"row") {
            xml.skipCurrentElement();
            continue;
        }
        XlsxRow row;
        bool ok = false;
        const int number = attribute(xml, "r"_L1).toInt(&ok);
        row.number = ok && number > 0 ? number : lastRow + 1;
        lastRow = row.number;
        int lastColumn = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            const CellRef ref = parseCellRef(attributes.value("r"_L1));
            const int column = ref.column > 0 ? ref.column : lastColumn + 1;
            lastColumn = column;
            const CellType type = cellTypeOf(attributes.value("t"_L1));
            QString text = readCell(xml, type, sharedStrings);
            if (xml.hasError())
                return;
            // Styled empty cells carry no text; leaving them out reads the same.
            if (!text.isEmpty())
                row.cells.append({ column, std::move(text) });
        }
        rows.append(std::move(row));
    }
}

} // namespace

QString XlsxRow::cell(int column) const
{
    for (const auto& [c, text] : cells) {
        if (c == column)
            return text;
    }
    return {};
}

int XlsxWorkbook::columnNumber(QStringView letters)
{
    int column = 0;
    for (const QChar ch : letters) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return 0;
        column = column * 26 + (c - u'A' + 1);
    }
    return column;
}

std::optional<XlsxWorkbook> XlsxWorkbook::fromData(const QByteArray& bytes)
{
    XlsxWorkbook book;
    book.m_data = bytes;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        logError(u"not a zip archive (zip error "_s + QString::number(zip.getZipError()) + u')');
        return std::nullopt;
    }

    // The package relationships name the workbook part; files without them keep it in the usual place.
    QString workbookPart = u"xl/workbook.xml"_s;
    if (zip.setCurrentFile(u"_rels/.rels"_s, QuaZip::csInsensitive)) {
        const auto packageRels = readRelationships(zip, u"_rels/.rels"_s, QString());
        if (!packageRels)
            return std::nullopt;
        for (const Relationship& rel : *packageRels) {
            if (rel.type.endsWith(u"/officeDocument"))
                workbookPart = rel.target;
        }
    }

    const auto workbookRels
        = readRelationships(zip, relationshipsPartOf(workbookPart), directoryOf(workbookPart));
    if (!workbookRels)
        return std::nullopt;
    for (const Relationship& rel : *workbookRels) {
        if (rel.type.endsWith(u"/sharedStrings"))
            book.m_sharedStringsPart = rel.target;
    }

    const bool ok = parsePart(zip, workbookPart, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement())
            return;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"sheets") {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == u"sheet") {
                    Sheet sheet { attribute(xml, "name"_L1).toString(), QString() };
                    const QString id = relationshipIdOf(xml);
                    for (const Relationship& rel : *workbookRels) {
                        if (rel.id == id)
                            sheet.part = rel.target;
                    }
                    book.m_sheets.append(sheet);
                }
                xml.skipCurrentElement();
            }
        }
    });
    if (!ok)
        return std::nullopt;
    return book;
}

QStringList XlsxWorkbook::sheetNames() const
{
    QStringList names;
    for (const Sheet& sheet : m_sheets)
        names.append(sheet.name);
    return names;
}

std::optional<QList<XlsxRow>> XlsxWorkbook::rows(const QString& sheetName) const
{
    const auto sheet = std::find_if(
        m_sheets.cbegin(), m_sheets.cend(), [&](const Sheet& s) { return s.name == sheetName; });
    if (sheet == m_sheets.cend())
        return std::nullopt;
    if (sheet->part.isEmpty()) {
        logError(u"sheet "_s + sheetName + u" has no part"_s);
        return std::nullopt;
    }

    QByteArray data = m_data;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        logError(u"not a zip archive (zip error "_s + QString::number(zip.getZipError()) + u')');
        return std::nullopt;
    }
    const auto sharedStrings = readSharedStrings(zip, m_sharedStringsPart);
    if (!sharedStrings)
        return std::nullopt;

    QList<XlsxRow> rows;
    const bool ok = parsePart(zip, sheet->part, [&](QXmlStreamReader& xml) {
        if (!xml.readNextStartElement())
            return;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"sheetData")
                readSheetData(xml, *sharedStrings, rows);
            else
                xml.skipCurrentElement();
            if (xml.hasError())
                return;
        }
    });
    if (!ok)
        return std::nullopt;
    return rows;
}
