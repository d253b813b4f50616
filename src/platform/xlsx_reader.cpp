#include "platform/xlsx_reader.h"

#include "platform/debug_log.h"
#include "platform/xml_scanner.h"

#include <QBuffer>
#include <QDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

constexpr qint64 largestPart = qint64(1) << 30;
constexpr qint64 streamedPart = qint64(64) << 20;

// Inflates one entry piece by piece on a thread of its own, from a container of its own, so a
// scanner can read the first pieces while the rest are still being inflated. An entry of up to
// streamedPart bytes is inflated into one block of its declared size that the scanner reads in
// place; a larger claim is only believed as the bytes really come, so that entry is gathered
// whole first. Without a thread to be had, the reader inflates each piece as it asks for it.
class PartInflater {
public:
    PartInflater(QByteArray data, QString part)
        : m_data(std::move(data))
        , m_part(std::move(part))
    {
        try {
            m_thread = std::thread([this] {
                try {
                    while (step()) { }
                } catch (const std::exception& e) {
                    finish(m_part + u": cannot be read ("_s + QString::fromLocal8Bit(e.what()) + u')');
                }
            });
        } catch (const std::system_error&) {
        }
    }
    ~PartInflater()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    PartInflater(const PartInflater&) = delete;
    PartInflater& operator=(const PartInflater&) = delete;

    // The size the entry declares; no result, once error() tells why, when it cannot be read.
    std::optional<qint64> declaredSize()
    {
        std::unique_lock lock(m_mutex);
        while (m_declared < 0 && !m_done) {
            if (!wait(lock))
                break;
        }
        return m_declared < 0 ? std::nullopt : std::optional<qint64>(m_declared);
    }
    // The block a streamed entry is inflated into, with a byte to spare past its declared size;
    // null for a larger one. Known once declaredSize() is.
    std::shared_ptr<char[]> block()
    {
        std::lock_guard lock(m_mutex);
        return m_block;
    }
    // Waits until more than `have` bytes of the block are inflated, or the entry ended: how many are.
    qsizetype filled(qsizetype have)
    {
        std::unique_lock lock(m_mutex);
        while (m_filled <= have && !m_done) {
            if (!wait(lock))
                break;
        }
        return qsizetype(m_filled);
    }
    // Waits for the end of the entry: why it could not be read, "" when it could.
    QString error()
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            if (!wait(lock))
                break;
        }
        return m_error;
    }
    // A larger entry, whole, once error() said it could be read.
    QByteArray gathered()
    {
        std::lock_guard lock(m_mutex);
        return m_gathered;
    }

private:
    static constexpr qint64 pieceSize = 64 << 10;

    // Without a thread of its own the waiting reader inflates the next piece itself.
    bool wait(std::unique_lock<std::mutex>& lock)
    {
        if (m_thread.joinable()) {
            m_changed.wait(lock);
            return true;
        }
        lock.unlock();
        const bool more = step();
        lock.lock();
        return more || m_done;
    }

    // Inflates the next piece; false once the entry has ended (m_done) or the reader left. Only
    // the inflating thread writes m_filled, under the lock, so it reads it without.
    bool step()
    {
        if (!m_zip) {
            m_buffer.setBuffer(&m_data);
            m_zip.emplace(&m_buffer);
            if (!m_zip->open(QuaZip::mdUnzip))
                return finish(
                    u"not a zip archive (zip error "_s + QString::number(m_zip->getZipError()) + u')');
            if (!m_zip->setCurrentFile(m_part, QuaZip::csInsensitive))
                return finish(u"missing part "_s + m_part);
            m_file.emplace(&*m_zip);
            if (!m_file->open(QIODevice::ReadOnly))
                return finish(u"cannot open part "_s + m_part);
            const qint64 declared = m_file->usize();
            if (declared < 0 || declared > largestPart)
                return finish(m_part + u": part too large"_s);
            // Left uninitialized: each page is first touched here, as it is inflated.
            std::shared_ptr<char[]> block;
            if (declared <= streamedPart)
                block.reset(new char[size_t(declared) + 1]);
            std::lock_guard lock(m_mutex);
            m_block = std::move(block);
            m_declared = declared;
            m_changed.notify_all();
            return !m_stop;
        }
        if (m_filled < m_declared) {
            const qint64 wanted = std::min(pieceSize, m_declared - m_filled);
            qint64 got;
            if (m_block) {
                got = m_file->read(m_block.get() + m_filled, wanted);
            } else {
                m_gathered.resize(qsizetype(m_filled + wanted));
                got = m_file->read(m_gathered.data() + m_filled, wanted);
                m_gathered.resize(qsizetype(m_filled + std::max<qint64>(got, 0)));
            }
            if (got > 0) {
                std::lock_guard lock(m_mutex);
                m_filled += got;
                m_changed.notify_all();
                return !m_stop;
            }
        }
        m_file->close();
        if (m_filled != m_declared || m_file->getZipError() != UNZ_OK) {
            return finish(
                m_part + u": damaged entry (zip error "_s + QString::number(m_file->getZipError()) + u')');
        }
        return finish(QString());
    }

    bool finish(const QString& error)
    {
        std::lock_guard lock(m_mutex);
        m_error = error;
        m_done = true;
        m_changed.notify_all();
        return false;
    }

    QByteArray m_data;
    const QString m_part;

    // Owned by whoever inflates.
    QBuffer m_buffer;
    std::optional<QuaZip> m_zip;
    std::optional<QuaZipFile> m_file;
    QByteArray m_gathered;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_declared = -1;
    std::shared_ptr<char[]> m_block;
    qint64 m_filled = 0;
    bool m_done = false;
    bool m_stop = false;
    QString m_error;

    std::thread m_thread; // last: it starts once the members it uses are made
};

QString scanError(const QString& part, const XmlScanner& xml)
{
    return part + u": "_s + xml.errorString() + u" at line "_s + QString::number(xml.lineNumber());
}

// Makes the scanner that reads the part as the inflater inflates it; "" or why it cannot be read.
QString scanAsInflated(PartInflater& inflater, std::optional<XmlScanner>& scanner)
{
    const auto declared = inflater.declaredSize();
    if (!declared)
        return inflater.error();
    if (const auto block = inflater.block()) {
        scanner.emplace(block, [&inflater](qsizetype have) { return inflater.filled(have); });
        return {};
    }
    if (QString error = inflater.error(); !error.isEmpty())
        return error;
    scanner.emplace(inflater.gathered());
    return {};
}

// Scans one entry as it is inflated: false, logged, when it could not be inflated or is not
// well-formed (parsers report their own faults with raiseError). A fault in inflating it is the
// one reported, as if it had been inflated whole first.
template <typename Parse> bool scanPart(const QByteArray& data, const QString& part, Parse&& parse)
{
    PartInflater inflater(data, part);
    std::optional<XmlScanner> xml;
    if (const QString error = scanAsInflated(inflater, xml); !error.isEmpty()) {
        logError(error);
        return false;
    }
    parse(*xml);
    if (const QString error = inflater.error(); !error.isEmpty()) {
        logError(error);
        return false;
    }
    if (xml->hasError()) {
        logError(scanError(part, *xml));
        return false;
    }
    return true;
}

QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A cell's text as a QString. Nearly every cell of a device list is a few bytes of ASCII, which is
// widened here byte by byte: a fraction of what the general decoder costs on so short a text.
QString cellText(std::string_view utf8)
{
    if (utf8.empty())
        return toQString(utf8);
    QString text(qsizetype(utf8.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char byte : utf8) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return toQString(utf8);
        *out++ = char16_t(static_cast<unsigned char>(byte));
    }
    return text;
}

// A whole number as QString::toInt reads it; the short plain digits of cell references and
// shared-string indexes without making a QString.
std::optional<int> toInt(std::string_view text)
{
    if (!text.empty() && text.size() <= 9) {
        int value = 0;
        size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + (text[i] - '0');
        if (i == text.size())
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
    if (const auto plain = xml.readSimpleChild("t")) {
        text += *plain;
        return;
    }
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

} // namespace

// The shared strings as the part stores them, each made a QString the first time a cell asks for
// it and shared from then on: a long sheet's table is tens of thousands of strings, and reading
// them is what the sheet's scanning waits for. The bytes are fixed once read, so the scanning
// thread may look at them; only the calling thread makes the QStrings.
class XlsxSharedStrings {
public:
    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty(qsizetype index) const { return begin(index) == m_ends[size_t(index)]; }
    std::string_view utf8(qsizetype index) const
    {
        const qsizetype from = begin(index);
        return std::string_view(m_utf8.data() + from, size_t(m_ends[size_t(index)] - from));
    }
    QString text(qsizetype index) const
    {
        QString& made = m_made[size_t(index)];
        if (made.isNull() && !isEmpty(index))
            made = cellText(utf8(index));
        return made;
    }

    // Reads the table from its part; no result, logged, when the part cannot be read.
    static std::optional<XlsxSharedStrings> read(const QByteArray& data, const QString& part);

private:
    qsizetype begin(qsizetype index) const { return index == 0 ? 0 : m_ends[size_t(index - 1)]; }

    std::string m_utf8; // every text, one after another
    std::vector<qsizetype> m_ends; // where each text ends in m_utf8
    mutable std::vector<QString> m_made;
};

std::optional<XlsxSharedStrings> XlsxSharedStrings::read(const QByteArray& data, const QString& part)
{
    XlsxSharedStrings strings;
    if (part.isEmpty())
        return strings;
    const bool ok = scanPart(data, part, [&](XmlScanner& xml) {
        if (!xml.readNextStartElement())
            return;
        if (const auto count = xml.attribute("uniqueCount"))
            strings.m_ends.reserve(size_t(std::min(toInt(*count).value_or(0), 1 << 20)));
        while (xml.readNextStartElement()) {
            if (xml.name() == "si") {
                appendStringItem(xml, strings.m_utf8);
                strings.m_ends.push_back(qsizetype(strings.m_utf8.size()));
            } else {
                xml.skipCurrentElement();
            }
        }
    });
    if (!ok)
        return std::nullopt;
    strings.m_made.resize(strings.m_ends.size());
    return strings;
}

namespace {

// The column of a cell reference ("C4" -> 3, "aa1" -> 27); 0 when it holds no column letters.
int columnOf(std::string_view ref)
{
    int column = 0;
    size_t letters = 0;
    for (; letters < ref.size(); ++letters) {
        const char c = ref[letters];
        int letter = 0;
        if (c >= 'A' && c <= 'Z')
            letter = c - 'A' + 1;
        else if (c >= 'a' && c <= 'z')
            letter = c - 'a' + 1;
        else
            break;
        // A longer run is no reference at all; counting it on would overflow.
        if (letters < 3)
            column = column * 26 + letter;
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

// Scans a sheet on a thread of its own while the caller walks the rows already read: scanning the
// XML and what a caller does with each row cost about the same, so the two overlap. The thread
// scans the sheet as another inflates it, beside the caller reading the shared strings, and
// hands the rows over in batches with shared strings by their index, which the caller checks
// against the table. It never logs: its fault comes back as text
// for the caller to log, so the log reads as if it were all done on the calling thread in order.
class XlsxSheetReader {
public:
    struct Batch {
        struct Row {
            int number = 0;
            qsizetype firstCell = 0;
            qsizetype cellCount = 0;
            bool broken = false; // a fault in the XML ends it
        };
        std::vector<Row> rows;
        std::vector<XlsxRowView::Cell> cells;
        std::string text; // the stored and inline texts of the cells
    };

    XlsxSheetReader(QByteArray data, QString part)
        : m_data(std::move(data))
        , m_part(std::move(part))
    {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: begin() does the scanning here.
        }
    }

    ~XlsxSheetReader()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    XlsxSheetReader(const XlsxSheetReader&) = delete;
    XlsxSheetReader& operator=(const XlsxSheetReader&) = delete;

    // The shared strings the rows are read against.
    void begin(const XlsxSharedStrings& sharedStrings)
    {
        m_sharedStrings = &sharedStrings;
        if (!m_thread.joinable())
            run();
    }

    // Hands each row read to onRow until the sheet ends or its first fault, which it returns
    // ("" when there was none). Faults come in the file's order: a bad shared-string index is
    // found here, before the scanner's own fault, which lies further on.
    QString walk(const std::function<void(const XlsxRowView&)>& onRow)
    {
        XlsxRowView view;
        view.m_sharedStrings = m_sharedStrings;
        std::optional<XlsxRowView::Cell> badCell;
        std::string badText;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(m_mutex);
                m_toCaller.wait(lock, [this] { return !m_ready.empty() || m_finished; });
                if (m_ready.empty())
                    break;
                batch = std::move(m_ready.front());
                m_ready.pop_front();
            }
            // After a bad index the rest is only drained: a fault in inflating the part still
            // comes first, as when the part was inflated whole before it was scanned.
            if (!badCell && !handOn(batch, view, onRow, badCell))
                badText.assign(batch.text, size_t(badCell->offset), size_t(badCell->size));
            std::lock_guard lock(m_mutex);
            m_spare.push_back(std::move(batch));
        }
        std::lock_guard lock(m_mutex);
        if (!badCell || m_inflateFailed)
            return m_error;
        return m_part + u": shared string index out of range: "_s + toQString(badText) + u" at line "_s
            + QString::number(m_scanner->lineAt(badCell->at));
    }

private:
    // Checks the batch's shared-string indices against the table and hands its rows on; false,
    // with the cell, at an index the table does not hold. Cells of empty shared strings are
    // left out, as empty stored cells are.
    bool handOn(Batch& batch, XlsxRowView& view, const std::function<void(const XlsxRowView&)>& onRow,
        std::optional<XlsxRowView::Cell>& badCell)
    {
        const XlsxSharedStrings& strings = *m_sharedStrings;
        view.m_text = batch.text.data();
        for (const Batch::Row& row : batch.rows) {
            XlsxRowView::Cell* cells = batch.cells.data() + row.firstCell;
            qsizetype kept = 0;
            for (qsizetype i = 0; i < row.cellCount; ++i) {
                const XlsxRowView::Cell& cell = cells[i];
                if (cell.shared != XlsxRowView::storedText) {
                    if (cell.shared < 0 || cell.shared >= strings.size()) {
                        badCell = cell;
                        return false;
                    }
                    if (strings.isEmpty(cell.shared))
                        continue;
                }
                cells[kept++] = cell;
            }
            if (row.broken)
                return true;
            view.m_number = row.number;
            view.m_cells = cells;
            view.m_cellCount = kept;
            onRow(view);
        }
        return true;
    }

    static constexpr size_t batchRows = 256;

    void run()
    {
        try {
            // The sheet is scanned as it is inflated: a fault in inflating it is the one reported,
            // as if it had been inflated whole first.
            PartInflater inflater(m_data, m_part);
            if (const QString error = scanAsInflated(inflater, m_scanner); !error.isEmpty())
                return finish(error, true);
            XmlScanner& xml = *m_scanner;
            if (xml.readNextStartElement()) {
                while (!xml.hasError() && xml.readNextStartElement()) {
                    if (xml.name() != "sheetData")
                        xml.skipCurrentElement();
                    else if (!readSheetData(xml))
                        return;
                }
            }
            const QString inflateError = inflater.error();
            if (!publish())
                return;
            if (!inflateError.isEmpty())
                finish(inflateError, true);
            else
                finish(xml.hasError() ? scanError(m_part, xml) : QString());
        } catch (const std::exception& e) {
            finish(m_part + u": cannot be read ("_s + QString::fromLocal8Bit(e.what()) + u')');
        }
    }

    // Stops at the first fault, raised on the scanner; false when the caller stopped listening.
    bool readSheetData(XmlScanner& xml)
    {
        int lastRow = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != "row") {
                xml.skipCurrentElement();
                continue;
            }
            const auto number = toInt(xml.attribute("r").value_or(std::string_view()));
            Batch::Row& row = m_batch.rows.emplace_back();
            // A row without a number follows the last one, but never past the largest number.
            row.number = number && *number > 0 ? *number
                                               : lastRow + (lastRow < std::numeric_limits<int>::max());
            row.firstCell = qsizetype(m_batch.cells.size());
            lastRow = row.number;
            int lastColumn = 0;
            while (xml.readNextStartElement()) {
                if (xml.name() != "c") {
                    xml.skipCurrentElement();
                    continue;
                }
                const int ref = columnOf(xml.attribute("r").value_or(std::string_view()));
                const int column = ref > 0 ? ref : lastColumn + 1;
                lastColumn = column;
                readCell(xml, column, cellTypeOf(xml.attribute("t")));
                if (xml.hasError())
                    break;
            }
            row.cellCount = qsizetype(m_batch.cells.size()) - row.firstCell;
            if (xml.hasError()) {
                // The row the fault is in is not handed on, but a bad shared-string index before
                // the fault is still the first fault, so its cells go along.
                row.broken = true;
                return true;
            }
            if (m_batch.rows.size() == batchRows && !publish())
                return false;
        }
        return true;
    }

    // One <c>: its stored text kept in the batch, shared strings by their index as stored (the
    // caller checks it against the table, which this thread does not wait for). Styled empty
    // cells carry no text; leaving them out reads the same.
    void readCell(XmlScanner& xml, int column, CellType type)
    {
        std::string& text = m_batch.text;
        const qsizetype begin = qsizetype(text.size());
        // A shared cell keeps its index as stored, for the caller to check and to quote.
        if (const auto value = xml.readSimpleChild("v")) {
            if (type != CellType::Inline)
                text += *value;
        } else {
            while (xml.readNextStartElement()) {
                if (xml.name() == "v") {
                    const std::string_view value = xml.readElementText();
                    if (type != CellType::Inline) {
                        text.resize(size_t(begin));
                        text += value;
                    }
                } else if (xml.name() == "is") {
                    if (type == CellType::Inline) {
                        text.resize(size_t(begin));
                        appendStringItem(xml, text);
                    } else {
                        m_ignored.clear();
                        appendStringItem(xml, m_ignored);
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
        if (type == CellType::Shared) {
            if (xml.hasError())
                return;
            const std::string_view stored(text.data() + begin, text.size() - size_t(begin));
            const auto index = toInt(stored);
            m_batch.cells.push_back({ column, index && *index >= 0 ? *index : XlsxRowView::badIndex, begin,
                qsizetype(stored.size()), xml.offset() });
            return;
        }
        const qsizetype size = qsizetype(text.size()) - begin;
        if (size > 0)
            m_batch.cells.push_back({ column, -1, begin, size });
    }

    // Hands the batch read so far to the caller and starts another; false when the caller
    // stopped listening.
    bool publish()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return false;
            if (m_batch.rows.empty())
                return true;
            m_ready.push_back(std::move(m_batch));
            if (m_spare.empty()) {
                m_batch = Batch();
            } else {
                m_batch = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        m_toCaller.notify_one();
        m_batch.rows.clear();
        m_batch.cells.clear();
        m_batch.text.clear();
        return true;
    }

    void finish(const QString& error, bool inflating = false)
    {
        {
            std::lock_guard lock(m_mutex);
            m_error = error;
            m_inflateFailed = inflating;
            m_finished = true;
        }
        m_toCaller.notify_one();
    }

    const QByteArray m_data;
    const QString m_part;

    // Owned by the scanning thread.
    Batch m_batch;
    std::string m_ignored;

    std::mutex m_mutex;
    std::condition_variable m_toCaller;
    const XlsxSharedStrings* m_sharedStrings = nullptr; // the caller's, set by begin()
    bool m_stop = false;
    std::deque<Batch> m_ready;
    std::vector<Batch> m_spare;
    bool m_finished = false;
    QString m_error;
    bool m_inflateFailed = false; // m_error is the sheet's part failing to inflate

    std::optional<XmlScanner> m_scanner; // the worker's; the caller reads it once it has finished

    std::thread m_thread; // last: it starts once the members it uses are made
};

QString XlsxRowView::textOf(const Cell& cell) const
{
    if (cell.shared >= 0)
        return m_sharedStrings->text(cell.shared);
    return cellText(utf8Of(cell));
}

std::string_view XlsxRowView::utf8Of(const Cell& cell) const
{
    if (cell.shared >= 0)
        return m_sharedStrings->utf8(cell.shared);
    return std::string_view(m_text + cell.offset, size_t(cell.size));
}

bool XlsxRowView::cellIs(int column, std::string_view utf8) const
{
    for (qsizetype i = 0; i < m_cellCount; ++i) {
        if (m_cells[i].column == column)
            return utf8Of(m_cells[i]) == utf8;
    }
    return utf8.empty();
}

QString XlsxRowView::cell(int column) const
{
    for (qsizetype i = 0; i < m_cellCount; ++i) {
        if (m_cells[i].column == column)
            return textOf(m_cells[i]);
    }
    return {};
}

XlsxRow XlsxRowView::toRow() const
{
    XlsxRow row;
    row.number = m_number;
    row.cells.reserve(m_cellCount);
    for (qsizetype i = 0; i < m_cellCount; ++i)
        row.cells.append({ m_cells[i].column, textOf(m_cells[i]) });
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

    XlsxSheetReader reader(m_data, sheet->part);

    const auto sharedStrings = XlsxSharedStrings::read(m_data, m_sharedStringsPart);
    if (!sharedStrings)
        return false;

    reader.begin(*sharedStrings);
    const QString error = reader.walk(onRow);
    if (!error.isEmpty()) {
        logError(error);
        return false;
    }
    return true;
}
