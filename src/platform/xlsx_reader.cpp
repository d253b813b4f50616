#include "platform/xlsx_reader.h"

#include "platform/debug_log.h"
#include "platform/xml_scanner.h"

#include <QBuffer>
#include <QDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <future>
#include <string>
#include <string_view>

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

// One entry inflated whole, so the scanner can read it in place; or why it could not be.
struct Inflated {
    QByteArray bytes;
    QString error; // set when the entry is missing, cannot be inflated or fails its checksum
};

constexpr qint64 largestPart = qint64(1) << 30;

Inflated inflatePart(QuaZip& zip, const QString& part)
{
    if (!zip.setCurrentFile(part, QuaZip::csInsensitive))
        return { {}, u"missing part "_s + part };
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return { {}, u"cannot open part "_s + part };
    const qint64 declared = file.usize();
    if (declared < 0 || declared > largestPart)
        return { {}, part + u": part too large"_s };
    // The declared size is only a claim: grow towards it as the bytes really come.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(declared, 16 << 20)));
    qint64 filled = 0;
    while (filled < declared) {
        if (filled == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(declared, 2 * filled)));
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got <= 0)
            break;
        filled += got;
    }
    file.close();
    if (filled != declared || file.getZipError() != UNZ_OK)
        return { {}, part + u": damaged entry (zip error "_s + QString::number(file.getZipError()) + u')' };
    bytes.resize(qsizetype(filled));
    return { bytes, {} };
}

// The same from a container of its own, so another thread can inflate one part while this one
// reads another.
Inflated inflatePartOf(QByteArray data, const QString& part)
{
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return { {}, u"not a zip archive (zip error "_s + QString::number(zip.getZipError()) + u')' };
    return inflatePart(zip, part);
}

// Scans one inflated entry: false, logged, when it could not be inflated or is not well-formed
// (parsers report their own faults with raiseError).
template <typename Parse> bool scanPart(const QString& part, const Inflated& inflated, Parse&& parse)
{
    if (!inflated.error.isEmpty()) {
        logError(inflated.error);
        return false;
    }
    XmlScanner xml(inflated.bytes);
    parse(xml);
    if (xml.hasError()) {
        logError(part + u": "_s + xml.errorString() + u" at line "_s + QString::number(xml.lineNumber()));
        return false;
    }
    return true;
}

QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A whole number as QString::toInt reads it; the short plain digits of cell references and
// shared-string indexes without making a QString.
std::optional<int> toInt(std::string_view text)
{
    if (!text.empty() && text.size() <= 9
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int value = 0;
        for (const char c : text)
            value = value * 10 + (c - '0');
        return value;
    }
    bool ok = false;
    const int value = toQString(text).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Appends the text of a shared-string item or an inline string: its plain <t>, or its rich-text
// runs joined. Phonetic runs (<rPh>) are reading aids, not part of the text.
void appendStringItem(XmlScanner& xml, std::string& text)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == "t") {
            text += xml.readElementText();
        } else if (xml.name() == "r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == "t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

std::optional<QStringList> readSharedStrings(QuaZip& zip, const QString& part)
{
    QStringList strings;
    if (part.isEmpty())
        return strings;
    const bool ok = scanPart(part, inflatePart(zip, part), [&](XmlScanner& xml) {
        if (!xml.readNextStartElement())
            return;
        if (const auto count = xml.attribute("uniqueCount"))
            strings.reserve(std::min(toInt(*count).value_or(0), 1 << 20));
        std::string text;
        while (xml.readNextStartElement()) {
            if (xml.name() == "si") {
                text.clear();
                appendStringItem(xml, text);
                strings.append(toQString(text));
            } else
                xml.skipCurrentElement();
        }
    });
    if (!ok)
        return std::nullopt;
    return strings;
}

// The column of a cell reference ("C4" -> 3, "aa1" -> 27); 0 when it holds no column letters.
int columnOf(std::string_view ref)
{
    int column = 0;
    size_t letters = 0;
    for (; letters < ref.size(); ++letters) {
        const char c = ref[letters];
        if (c >= 'A' && c <= 'Z')
            column = column * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            column = column * 26 + (c - 'a' + 1);
        else
            break;
    }
    // A letter outside ASCII belongs to the run too, and spoils it.
    if (letters == 0 || letters > 3 || (letters < ref.size() && (ref[letters] & 0x80)))
        return 0;
    return column;
}

enum class CellType { Stored, Shared, Inline };

CellType cellTypeOf(std::optional<std::string_view> type)
{
    return type == "s" ? CellType::Shared : type == "inlineStr" ? CellType::Inline : CellType::Stored;
}

} // namespace

// Walks a sheet's <sheetData>, filling one row view and handing it on for each <row>.
class XlsxSheetReader {
public:
    XlsxSheetReader(XmlScanner& xml, const QStringList& sharedStrings)
        : m_xml(xml)
    {
        m_row.m_sharedStrings = &sharedStrings;
        m_row.m_cells.reserve(16);
    }

    // Stops at the first fault, raised on the scanner.
    void readSheetData(const std::function<void(const XlsxRowView&)>& onRow)
    {
        int lastRow = 0;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != "row") {
                m_xml.skipCurrentElement();
                continue;
            }
            const auto number = toInt(m_xml.attribute("r").value_or(std::string_view()));
            m_row.m_number = number && *number > 0 ? *number : lastRow + 1;
            lastRow = m_row.m_number;
            m_row.m_cells.clear();
            m_row.m_text.clear();
            int lastColumn = 0;
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != "c") {
                    m_xml.skipCurrentElement();
                    continue;
                }
                const int ref = columnOf(m_xml.attribute("r").value_or(std::string_view()));
                const int column = ref > 0 ? ref : lastColumn + 1;
                lastColumn = column;
                readCell(column, cellTypeOf(m_xml.attribute("t")));
                if (m_xml.hasError())
                    return;
            }
            if (m_xml.hasError())
                return;
            onRow(m_row);
        }
    }

private:
    // One <c>: its stored text kept in the row, shared strings by their index. Raises an error on
    // a shared-string index that the table does not hold. Styled empty cells carry no text;
    // leaving them out reads the same.
    void readCell(int column, CellType type)
    {
        std::string& text = m_row.m_text;
        const qsizetype begin = qsizetype(text.size());
        bool sharedSeen = false;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == "v") {
                const std::string_view value = m_xml.readElementText();
                if (type == CellType::Shared) {
                    m_sharedIndex.assign(value);
                    sharedSeen = true;
                } else if (type == CellType::Stored) {
                    text.resize(size_t(begin));
                    text += value;
                }
            } else if (m_xml.name() == "is") {
                if (type == CellType::Inline) {
                    text.resize(size_t(begin));
                    appendStringItem(m_xml, text);
                } else {
                    m_ignored.clear();
                    appendStringItem(m_xml, m_ignored);
                }
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (type == CellType::Shared) {
            if (!sharedSeen)
                m_sharedIndex.clear();
            const auto index = toInt(m_sharedIndex);
            const QStringList& strings = *m_row.m_sharedStrings;
            if (!index || *index < 0 || *index >= strings.size()) {
                m_xml.raiseError(u"shared string index out of range: "_s + toQString(m_sharedIndex));
                return;
            }
            if (!strings.at(*index).isEmpty())
                m_row.m_cells.push_back({ column, *index, 0, 0 });
            return;
        }
        const qsizetype size = qsizetype(text.size()) - begin;
        if (size > 0)
            m_row.m_cells.push_back({ column, -1, begin, size });
    }

    XmlScanner& m_xml;
    XlsxRowView m_row;
    std::string m_sharedIndex;
    std::string m_ignored;
};

QString XlsxRowView::textOf(const Cell& cell) const
{
    if (cell.shared >= 0)
        return m_sharedStrings->at(cell.shared);
    return QString::fromUtf8(m_text.data() + cell.offset, cell.size);
}

QString XlsxRowView::cell(int column) const
{
    for (const Cell& c : m_cells) {
        if (c.column == column)
            return textOf(c);
    }
    return {};
}

XlsxRow XlsxRowView::toRow() const
{
    XlsxRow row;
    row.number = m_number;
    row.cells.reserve(qsizetype(m_cells.size()));
    for (const Cell& c : m_cells)
        row.cells.append({ c.column, textOf(c) });
    return row;
}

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
    QList<XlsxRow> rows;
    if (!readRows(sheetName, [&](const XlsxRowView& row) { rows.append(row.toRow()); }))
        return std::nullopt;
    return rows;
}

bool XlsxWorkbook::readRows(
    const QString& sheetName, const std::function<void(const XlsxRowView&)>& onRow) const
{
    const auto sheet = std::find_if(
        m_sheets.cbegin(), m_sheets.cend(), [&](const Sheet& s) { return s.name == sheetName; });
    if (sheet == m_sheets.cend())
        return false;
    if (sheet->part.isEmpty()) {
        logError(u"sheet "_s + sheetName + u" has no part"_s);
        return false;
    }

    // Inflating the sheet is the larger half of the work; do it beside the shared strings. The
    // worker only inflates, so the log reads as if it were all done here in order.
    auto sheetBytes
        = std::async(std::launch::async | std::launch::deferred, inflatePartOf, m_data, sheet->part);

    QByteArray data = m_data;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        logError(u"not a zip archive (zip error "_s + QString::number(zip.getZipError()) + u')');
        return false;
    }
    const auto sharedStrings = readSharedStrings(zip, m_sharedStringsPart);
    if (!sharedStrings)
        return false;

    return scanPart(sheet->part, sheetBytes.get(), [&](XmlScanner& xml) {
        if (!xml.readNextStartElement())
            return;
        XlsxSheetReader reader(xml, *sharedStrings);
        while (xml.readNextStartElement()) {
            if (xml.name() == "sheetData")
                reader.readSheetData(onRow);
            else
                xml.skipCurrentElement();
            if (xml.hasError())
                return;
        }
    });
}
