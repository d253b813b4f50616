/*
 * Runs the xlsx reader over workbooks built on the spot and compares what comes out as one-line
 * text. Real files come from a separate fixture-writer process, in one case re-saved by
 * LibreOffice, while odd or broken ones are assembled in memory from XML parts and zipped. From
 * there the path is the same: the bytes go to XlsxWorkbook::fromData, the sheet "data" is read
 * with rows or readRows, and the result is flattened by dump or checked cell by cell. For faulty
 * input the tests look at the captured debug log as well as at the failed return. The data-driven
 * tests depend on Qt Test calling the slot with the _data suffix first, then the test once per row
 * it added.
 */
#include "fakes/test_env.h"
#include "fakes/xlsx_parts.h"
#include "platform/debug_log.h"
#include "platform/xlsx_reader.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a 1-based column number into its spreadsheet letters, the last letter first. There is no
// zero digit in this numbering, hence the column - 1 in both the remainder and the division: 28
// gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A", so "AB". Zero or less gives an empty string.
QString columnLetters(int column)
{
    QString letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters;
}

// "row:COL=text,COL=text|row:..." so a whole sheet compares in one line.
QString dump(const QList<XlsxRow>& rows)
{
    // Cells are written in the order the row holds them, not sorted, so a change in the reader's
    // cell order shows up as a difference. A row without cells still leaves its number and colon,
    // as in "1:".
    QStringList out;
    for (const XlsxRow& row : rows) {
        QStringList cells;
        for (const auto& [column, text] : row.cells)
            cells.append(columnLetters(column) + u'=' + text);
        out.append(QString::number(row.number) + u':' + cells.join(u','));
    }
    return out.join(u'|');
}

// A file that cannot be opened gives the same empty array as an empty file. fromData refuses that
// as not a zip archive, so the caller's check on the book catches both.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The device sheet of xlsx_fixture_writer: see there for what it holds.
QString writeDeviceWorkbook(const QString& dir, bool inlineStrings)
{
    // The two modes write to different names, and the LibreOffice case relies on the name
    // shared.xlsx when it looks for the converted file.
    const QString path = dir + (inlineStrings ? u"/inline.xlsx"_s : u"/shared.xlsx"_s);
    QStringList arguments { u"devices"_s, path };
    if (inlineStrings)
        arguments.append(u"inline"_s);
    QProcess writer;
    writer.start(QStringLiteral(XLSX_FIXTURE_WRITER), arguments);
    // waitForFinished is also false when the program could not be started, so a missing writer, a
    // run longer than a minute and a non-zero exit all end in an empty path, which the caller must
    // check before reading.
    if (!writer.waitForFinished(60000) || writer.exitCode() != 0)
        return {};
    return path;
}

// What both string modes and the LibreOffice copy must read as. The writer counts rows and columns
// from 0, so its row 5 is row 6 here, and rows 4 and 5 were never written. The 15-digit numbers
// must come out as plain digits, without an exponent, and the text 000042 must keep its zeros.
const QString deviceSheet
    = QStringLiteral("1:A=STT,B=ID,C=tarn id|2:A=1,C=TARN0001,D=123456,E=452040123456789,F=ghi chú"
                     "|3:C=TARN0002,D=000042,E=452041000000001|6:C=TARN0006,E=0.5");

// The zip with the size its directory gives for the named entry changed: the size a damaged or
// hostile file may claim, in both the local and the central header.
QByteArray withClaimedSize(QByteArray zip, const QByteArray& name, quint32 size)
{
    // Zip headers store numbers with the low byte first whatever the host's order, so the size is
    // written byte by byte: 1 MB, 0x00100000, becomes 00 00 10 00.
    const auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    // Signature, offset of the file name and offset of the uncompressed size, first for the local
    // header and then for the central directory entry. Both offsets count from the signature.
    for (const auto& [signature, nameAt, sizeAt] :
        { std::tuple { QByteArray("PK\x03\x04"), 30, 22 }, std::tuple { QByteArray("PK\x01\x02"), 46, 24 } }) {
        // Searching on from at + 1 visits the headers of the other entries too; the name
        // comparison picks out the right one. It compares just as many bytes as the given name
        // has, so an entry whose longer name starts with it would match as well.
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1)) {
            if (zip.mid(at + nameAt, name.size()) == name)
                put(at + sizeAt);
        }
    }
    return zip;
}

// Rows that hold text, so files that keep or drop styled empty rows compare alike.
QString dumpNonEmpty(QList<XlsxRow> rows)
{
    // The list was passed by value, so the caller's own still has its empty rows.
    // readsOnlyTheDataSheet counts them after calling this.
    rows.removeIf([](const XlsxRow& row) { return row.cells.isEmpty(); });
    return dump(rows);
}

} // namespace

// The private slots are the tests Qt Test finds through the meta-object. They keep no state in the
// class, so each can be run alone; a failed QVERIFY or QCOMPARE returns from its slot, which is
// why results can be dereferenced right after being checked.
class TestXlsxReader : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyTheDataSheet_data()
    {
        // The source picks both how the workbook is written and which checks apply. The
        // LibreOffice row starts from the shared-strings file, since anything but "inline" selects
        // that mode.
        QTest::addColumn<QString>("source");
        QTest::newRow("shared strings") << QStringLiteral("shared");
        QTest::newRow("inline strings") << QStringLiteral("inline");
        QTest::newRow("saved by LibreOffice") << QStringLiteral("libreoffice");
    }

    void readsOnlyTheDataSheet()
    {
        QFETCH(QString, source);
        QTemporaryDir dir;
        QString path = writeDeviceWorkbook(dir.path(), source == u"inline");
        QVERIFY(!path.isEmpty());
        if (source == u"libreoffice") {
            // The program goes by either name depending on the installation. Without it this row
            // is skipped rather than failed.
            QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
            if (office.isEmpty())
                office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
            if (office.isEmpty())
                QSKIP("LibreOffice is not installed");
            TestHome home; // LibreOffice keeps its profile under HOME
            // Converting xlsx to xlsx keeps the file name, so the result goes to a directory of
            // its own instead of over its input.
            QDir().mkpath(dir.path() + u"/out"_s);
            QProcess convert;
            convert.start(office,
                { QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                    QStringLiteral("--outdir"), dir.path() + u"/out"_s, path });
            // This says only that the process ended in time. Whether it converted anything is
            // settled by the check for the output file below.
            QVERIFY(convert.waitForFinished(120000));
            path = dir.path() + u"/out/shared.xlsx"_s;
            QVERIFY(QFile::exists(path));
        }

        const auto book = XlsxWorkbook::fromData(readFile(path));
        QVERIFY(book);
        // Names come in workbook order, with the notes sheet the writer adds first. Its text "not
        // a device" must not turn up in the rows of "data".
        QCOMPARE(book->sheetNames(), (QStringList { QStringLiteral("notes"), QStringLiteral("data") }));
        const auto rows = book->rows(QStringLiteral("data"));
        QVERIFY(rows);
        QCOMPARE(dumpNonEmpty(*rows), deviceSheet);
        // Seven rows: 1, 2, 3 and 6 with text, then 7, 8 and 9 that hold nothing but bordered
        // blank cells. Rows 4 and 5 are not in the file and are not made up. LibreOffice is exempt
        // because it may treat the blank rows differently.
        if (source != u"libreoffice") {
            // The styled empty rows are there, with nothing in them.
            QCOMPARE(rows->size(), 7);
            QCOMPARE(rows->last().number, 9);
            QCOMPARE(rows->last().cell(3), QString());
        }
        // List positions are 0-based and skip gaps, while cell takes a 1-based column: at(1) is
        // sheet row 2 and cell(4) its column D. In the same way at(3) is sheet row 6, which has C
        // and E but no D.
        QCOMPARE(rows->at(1).cell(4), QStringLiteral("123456"));
        QCOMPARE(rows->at(1).cell(1), QStringLiteral("1"));
        QCOMPARE(rows->at(3).cell(4), QString()); // missing cell
        // Sheet names are matched with their case, and an unknown name gives no result rather than
        // an empty list.
        QVERIFY(!book->rows(QStringLiteral("Data")));
    }

    // Shapes that other writers produce and libxlsxwriter does not.
    void readsOtherWritersShapes_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("expected");

        // A row without a number takes the previous one plus 1, and a cell without a reference the
        // next column. After C4 comes D, and the row after 4 is 5, where the columns start again
        // at A.
        QTest::newRow("cells and rows without references follow on")
            << makeZip(workbookParts({ { QStringLiteral("data"),
                   "<row><c><v>1</v></c><c><v>2</v></c></row><row r=\"4\"><c "
                   "r=\"C4\"><v>3</v></c><c><v>4</v></c></row>"
                   "<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>" } }))
            << QStringLiteral("1:A=1,B=2|4:C=3,D=4|5:A=x");

        // AA is 1 * 26 + 1 = 27, and the lower-case b counts as B. The cells stay in file order,
        // so AA comes before B.
        QTest::newRow("sparse wide references") << makeZip(workbookParts({ { QStringLiteral("data"),
            "<row r=\"7\"><c r=\"AA7\"><v>9</v></c><c r=\"b7\"><v>8</v></c></row>" } }))
                                                << QStringLiteral("7:AA=9,B=8");

        // 2147483647 is the largest 32-bit signed integer. Adding 1 for the unnumbered row that
        // follows would overflow, so that row repeats the number. The cell with the overlong
        // letters is placed as if it had no reference, one past B, in C.
        QTest::newRow("a reference of more than three letters counts as none, the largest row "
                      "number is not passed")
            << makeZip(workbookParts({ { QStringLiteral("data"),
                   "<row r=\"2147483647\"><c r=\"B2147483647\"><v>1</v></c>"
                   "<c r=\"ZZZZZZZZZZZZZZZZZZZZ2147483647\"><v>2</v></c></row><row><c><v>3</v></c></row>" } }))
            << QStringLiteral("2147483647:B=1,C=2|2147483647:A=3");

        // The space at the end of the first run has to survive the joining, and the reading aid in
        // rPh must not end up in the text although it also sits in a t element.
        QTest::newRow("rich runs joined, phonetic runs and run properties left out")
            << makeZip(workbookParts(
                   { { QStringLiteral("data"), "<row r=\"1\"><c r=\"C1\" t=\"s\"><v>0</v></c></row>" } },
                   { "<r><rPr><b/></rPr><t xml:space=\"preserve\">TARN </t></r><r><t>00&amp;7</t></r>"
                     "<rPh sb=\"0\" eb=\"1\"><t>ふり</t></rPh><phoneticPr fontId=\"1\"/>" }))
            << QStringLiteral("1:C=TARN 00&7");

        // The formula in f is passed over and the stored result in v taken. A true boolean stays
        // "1" and an error keeps its text.
        QTest::newRow("formula results, booleans and errors as stored")
            << makeZip(workbookParts({ { QStringLiteral("data"),
                   "<row r=\"1\"><c r=\"C1\" t=\"str\"><f>A1&amp;B1</f><v>ab</v></c><c r=\"D1\" "
                   "t=\"b\"><v>1</v></c>"
                   "<c r=\"E1\" t=\"e\"><v>#N/A</v></c><c r=\"F1\"><f>1+1</f><v>2</v></c></row>" } }))
            << QStringLiteral("1:C=ab,D=1,E=#N/A,F=2");

        // What any XML writer may do with the same content.
        QTest::newRow("entities and character references decoded") << makeZip(workbookParts(
            { { QStringLiteral("data"),
                "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&lt;b&gt;&amp;&quot;&apos;&#65;&#x1EA1;"
                "</t></is></c><c r=\"B1\" t=\"&#x73;\"><v>&#48;</v></c></row>" } },
            { "<t>s&amp;i</t>" })) << QStringLiteral("1:A=a<b>&\"'A\u1EA1,B=s&i");
        // Inside CDATA an ampersand is plain text, so &amp; stays five characters there. A comment
        // or processing instruction in the middle of a value does not split it: 1, 2 and 3 join to
        // 123.
        QTest::newRow("CDATA, comments and processing instructions in text")
            << makeZip(workbookParts({ { QStringLiteral("data"),
                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<x>&amp;]]>y</t></is></c>"
                   "<c r=\"B1\"><v>1<!-- note -->2<?pi x?>3</v></c></row>" } }))
            << QStringLiteral("1:A=<x>&amp;y,B=123");
        // Covers single quotes, spaces around the equals sign, and a newline or tab between
        // attributes, as well as both kinds of quote standing in text.
        QTest::newRow("attributes in any order and quoting") << makeZip(
            workbookParts({ { QStringLiteral("data"),
                              "<row spans='1:2' r='2'><c s=\"1\" t='s' r = 'C2'><v>0</v></c>"
                              "<c\nt=\"inlineStr\"\tr=\"D2\"><is><t>q\"'</t></is></c></row>" } },
                { "<t>shared</t>" })) << QStringLiteral("2:C=shared,D=q\"'");
        // A self-closed row is still a row and gives "1:". The cells A2, B2 and C2 are empty in
        // three different ways and are left out alike, without shifting D2.
        QTest::newRow("self-closing elements") << makeZip(workbookParts({ { QStringLiteral("data"),
            "<row r=\"1\"/><row r=\"2\"><c r=\"A2\"/><c r=\"B2\"><v/></c><c r=\"C2\" "
            "t=\"inlineStr\"><is><t/></is></c><c r=\"D2\"><v>4</v></c></row>" } }))
                                               << QStringLiteral("1:|2:D=4");
        // XML turns a literal CR LF or lone CR into LF while parsing, but a carriage return
        // written as &#13; is content and must stay.
        QTest::newRow("line ends normalised, referenced ones kept")
            << makeZip(workbookParts({ { QStringLiteral("data"),
                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb\rc&#13;d</t></is></c></row>" } }))
            << QStringLiteral("1:A=a\nb\nc\rd");
        // The relationship types here are shortened to x/worksheet and x/sharedStrings, so the
        // reader may not insist on the full addresses. The shared strings start with a byte-order
        // mark, and the element prefixes differ from part to part.
        QTest::newRow("prefixed rich runs, declaration and byte-order mark") << makeZip(
            { { QStringLiteral("_rels/.rels"),
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"a\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>" },
                { QStringLiteral("xl/workbook.xml"),
                    "<workbook "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<sheets><sheet name=\"data\" r:id=\"s\"/></sheets></workbook>" },
                { QStringLiteral("xl/_rels/workbook.xml.rels"),
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"s\" Type=\"x/worksheet\" Target=\"s.xml\"/>"
                    "<Relationship Id=\"t\" Type=\"x/sharedStrings\" Target=\"t.xml\"/></Relationships>" },
                { QStringLiteral("xl/t.xml"),
                    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<m:sst xmlns:m=\"u\"><m:si>"
                    "<m:r><m:rPr/><m:t>TA</m:t></m:r><m:r><m:t>RN</m:t></m:r></m:si></m:sst>" },
                { QStringLiteral("xl/s.xml"),
                    "<?xml version='1.0'?><!-- sheet --><w:worksheet xmlns:w=\"u\"><w:sheetData><w:row>"
                    "<w:c t=\"s\"><w:v>0</w:v></w:c></w:row></w:sheetData></w:worksheet>" } })
                                                                             << QStringLiteral("1:A=TARN");

        // A strict-conformance file: other namespaces, prefixed elements, an absolute target.
        const QByteArray strictNs = "http://purl.oclc.org/ooxml/";
        // A target starting with a slash counts from the root of the package; others count from
        // the folder of the part that owns the relationships. So from book/main.xml,
        // ../sheets/one.xml is sheets/one.xml and strings.xml is book/strings.xml. The id
        // attribute has the prefix rel instead of the usual r.
        QTest::newRow("strict namespaces, prefixes and absolute targets") << makeZip(
            { { QStringLiteral("_rels/.rels"),
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"a\" Type=\""
                      + strictNs
                      + "officeDocument/relationships/officeDocument\" Target=\"/book/main.xml\"/>"
                        "</Relationships>" },
                { QStringLiteral("book/main.xml"),
                    "<x:workbook xmlns:x=\"" + strictNs + "spreadsheetml/main\" xmlns:rel=\"" + strictNs
                        + "officeDocument/relationships\"><x:sheets><x:sheet name=\"data\" sheetId=\"1\" "
                          "rel:id=\"s1\"/></x:sheets></x:workbook>" },
                { QStringLiteral("book/_rels/main.xml.rels"),
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"s1\" Type=\""
                        + strictNs + "officeDocument/relationships/worksheet\" Target=\"../sheets/one.xml\"/>"
                        + "<Relationship Id=\"s2\" Type=\"" + strictNs
                        + "officeDocument/relationships/sharedStrings\" "
                          "Target=\"strings.xml\"/></Relationships>" },
                { QStringLiteral("book/strings.xml"),
                    "<x:sst xmlns:x=\"" + strictNs
                        + "spreadsheetml/main\"><x:si><x:t>ID</x:t></x:si></x:sst>" },
                { QStringLiteral("sheets/one.xml"),
                    "<x:worksheet xmlns:x=\"" + strictNs
                        + "spreadsheetml/main\"><x:sheetData><x:row r=\"1\"><x:c r=\"B1\" "
                          "t=\"s\"><x:v>0</x:v></x:c>"
                          "</x:row></x:sheetData></x:worksheet>" } }) << QStringLiteral("1:B=ID");
    }

    void readsOtherWritersShapes()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, expected);
        const auto book = XlsxWorkbook::fromData(zip);
        QVERIFY(book);
        const auto rows = book->rows(QStringLiteral("data"));
        QVERIFY(rows);
        // Plain dump, not dumpNonEmpty, since one of the cases expects an empty row to be kept.
        QCOMPARE(dump(*rows), expected);
    }

    // A long sheet comes in many pieces from the thread that scans it: every row, in order, and a
    // caller that gives up part way stops the scanning without waiting for the rest.
    void readsLongSheetsRowByRow()
    {
        constexpr int rowCount = 3000;
        QByteArray body;
        QList<QByteArray> shared;
        for (int i = 1; i <= rowCount; ++i) {
            const QByteArray n = QByteArray::number(i);
            shared.append("<t>TARN" + n + "</t>");
            // Three kinds of cell per row, a number in A, a shared string in C and an inline one
            // in E, with B left out. Shared indices start at 0, hence i - 1: row 5 points at index
            // 4, which is TARN5.
            body += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"C" + n
                + "\" t=\"s\"><v>" + QByteArray::number(i - 1) + "</v></c><c r=\"E" + n
                + "\" t=\"inlineStr\"><is><t>imsi " + n + "</t></is></c></row>";
        }
        const auto book = XlsxWorkbook::fromData(makeZip(workbookParts({ { u"data"_s, body } }, shared)));
        QVERIFY(book);
        QStringList seen;
        // The text is built inside the callback, while the row view is at hand. Column 2 is asked
        // for although no row has it and must come back empty.
        QVERIFY(book->readRows(u"data"_s, [&](const XlsxRowView& row) {
            seen.append(QString::number(row.number()) + u':' + row.cell(1) + u',' + row.cell(2) + u','
                + row.cell(3) + u',' + row.cell(5));
        }));
        QCOMPARE(seen.size(), rowCount);
        for (int i = 1; i <= rowCount; ++i) {
            const QString n = QString::number(i);
            // Row 5 reads "5:5,,TARN5,imsi 5"; the two commas together are the missing column B.
            // Comparing by position also proves the order.
            QCOMPARE(seen.at(i - 1), n + u':' + n + u",,TARN"_s + n + u",imsi "_s + n);
        }

        // The exception thrown on the tenth row has to come out of readRows unchanged, and the
        // count must still be 10 afterwards: no row is handed on once the callback has thrown.
        int handed = 0;
        struct GiveUp { };
        QVERIFY_THROWS_EXCEPTION(GiveUp, book->readRows(u"data"_s, [&](const XlsxRowView&) {
            if (++handed == 10)
                throw GiveUp();
        }));
        QCOMPARE(handed, 10);
    }

    // The first fault in the file is the one logged, with its line, and the rows before it are
    // handed on: shared-string indices are checked against the table as the rows come, so a bad
    // one must still come before an XML fault further on (in a later row or its own), and a
    // sheet part that fails to inflate before either.
    void reportsTheFirstFault_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("handed");
        QTest::addColumn<QString>("logged"); // the whole line when it names one, else its start

        // Two strings, so indices 0 and 1 are valid and 2 is the first bad one. The second is
        // empty on purpose: a cell pointing at it is no fault, but it has no text and does not
        // appear in the dump.
        const QList<QByteArray> shared { "<t>a</t>", "<t/>" };
        auto sheet = [&](const QByteArray& body) {
            return makeZip(workbookParts({ { u"data"_s, body } }, shared));
        };
        const QString part = u"xlsx: xl/worksheets/sheet1.xml: "_s;
        // Index 7 is on the third line, ahead of the mismatched end tag in the same row. The good
        // first cell of row 2 is not handed on by itself, so only row 1 arrives.
        QTest::newRow("bad index, then an XML fault in its row")
            << sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>\n"
                     "<row r=\"2\"><c t=\"s\"><v>0</v></c>\n<c t=\"s\"><v>7</v></c><c><v>x</c></row>")
            << u"1:A=a"_s << part + u"shared string index out of range: 7 at line 3"_s;
        QTest::newRow("bad index, then an XML fault in a later row")
            << sheet("<row r=\"1\"><c t=\"s\"><v>0</v></c></row><row r=\"2\"><c t=\"s\"><v>1x</v></c>\n"
                     "</row>\n<row><c><v>&nbsp;</v></c></row>")
            << u"1:A=a"_s << part + u"shared string index out of range: 1x at line 1"_s;
        QTest::newRow("XML fault, then a bad index")
            << sheet("<row r=\"1\"><c t=\"s\"><v>0</v></c></row>\n<row r=\"2\"><c><v>&nbsp;</v></c></row>\n"
                     "<row r=\"3\"><c t=\"s\"><v>9</v></c></row>")
            << u"1:A=a"_s << part + u"undeclared entity at line 2"_s;
        // The second cell is of shared type but has no value, which alone would be a bad index.
        // The invalid character stands before it and wins, and as both are in row 1 nothing is
        // handed on.
        QTest::newRow("XML fault in a row before its bad index")
            << sheet("<row r=\"1\"><c><v>&#0;</v></c><c t=\"s\"/></row>") << QString()
            << part + u"character reference to an invalid character at line 1"_s;

        // Far into a long sheet, past many pieces of inflated XML and batches of rows.
        QByteArray body;
        QStringList rows;
        for (int i = 1; i <= 3000; ++i) {
            body += "<row r=\"" + QByteArray::number(i) + "\"><c t=\"s\"><v>0</v></c><c r=\"C"
                + QByteArray::number(i) + "\"><v>" + QByteArray::number(i * 7919) + "</v></c></row>\n";
            rows.append(QString::number(i) + u":A=a,C="_s + QString::number(i * 7919));
        }
        // The index is missing altogether, so the message has an empty place between two spaces.
        // The undeclared entity after the sheet data is a later fault that must not be the one
        // logged.
        QTest::newRow("bad index far in")
            << sheet(body + "<row><c t=\"s\"/></row></sheetData><x>&bad;</x>") << rows.join(u'|')
            << part + u"shared string index out of range:  at line 3001"_s;

        // The marker can be replaced only if the entry's bytes stand in the zip as they are, which
        // the true argument is for. YYYY has the same length, so the offsets hold and just the
        // checksum no longer fits. Index 5 is bad too and comes earlier in the text, but the
        // damage is what must be reported.
        QByteArray damaged = makeZip(
            workbookParts(
                { { u"data"_s, "<row><c t=\"s\"><v>5</v></c></row><row><c><v>ZZZZ</v></c></row>" } }, shared),
            true);
        damaged.replace("ZZZZ", "YYYY");
        QTest::newRow("damaged entry before a bad index")
            << damaged << QString() << part + u"damaged entry (zip error "_s;
    }

    void reportsTheFirstFault()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, handed);
        QFETCH(QString, logged);
        // The capture starts before the workbook is opened, so a message logged while opening
        // would count too and break the check for exactly one line.
        DebugLogCapture log;
        const auto book = XlsxWorkbook::fromData(zip);
        QVERIFY(book);
        QList<XlsxRow> rows;
        // toRow turns the view into an XlsxRow that can be collected and dumped after the call,
        // which returns false yet has handed on the rows before the fault.
        QVERIFY(!book->readRows(u"data"_s, [&](const XlsxRowView& row) { rows.append(row.toRow()); }));
        QCOMPARE(dump(rows), handed);
        const QStringList lines = log.lines().filter(u"xlsx:"_s);
        QCOMPARE(lines.size(), 1);
        // Messages with a line number are compared whole. The damaged-entry one ends in a zip
        // error code that the test does not fix, so its start is enough.
        if (logged.contains(u" at line "))
            QCOMPARE(lines[0], logged);
        else
            QVERIFY2(lines[0].startsWith(logged), qPrintable(lines[0]));
    }

    void rejectsMalformedWorkbooks_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<bool>("opens"); // the fault shows only when the sheet is read
        QTest::addColumn<QString>("logged");

        // The sound workbook the faulty ones are made from. ZZZZ is a marker that the
        // damaged-entry case finds again in the zipped bytes.
        const ZipParts good
            = workbookParts({ { QStringLiteral("data"), "<row r=\"1\"><c r=\"C1\"><v>ZZZZ</v></c></row>" } });
        auto without = [&](const QString& name) {
            ZipParts parts = good;
            parts.removeIf([&](const auto& part) { return part.first == name; });
            return parts;
        };
        // Swaps the content of one part in a copy of the good workbook. A name that matches no
        // part changes nothing, so it has to be spelled as workbookParts spells it.
        auto replaced = [&](const QString& name, const QByteArray& content) {
            ZipParts parts = good;
            for (auto& part : parts) {
                if (part.first == name)
                    part.second = content;
            }
            return parts;
        };

        QTest::newRow("empty file") << QByteArray() << false << QStringLiteral("xlsx: not a zip archive");
        QTest::newRow("not a zip") << QByteArray("ID,tarn id\n1,TARN0001\n") << false
                                   << QStringLiteral("xlsx: not a zip archive");
        // A zip keeps its directory at the end, so the first 200 bytes alone cannot be opened as
        // an archive.
        QTest::newRow("truncated zip")
            << makeZip(good).left(200) << false << QStringLiteral("xlsx: not a zip archive");
        QTest::newRow("no workbook relationships")
            << makeZip(without(QStringLiteral("xl/_rels/workbook.xml.rels"))) << false
            << QStringLiteral("xlsx: missing part xl/_rels/workbook.xml.rels");
        QTest::newRow("workbook not well-formed")
            << makeZip(replaced(QStringLiteral("xl/workbook.xml"), "<workbook><sheets>")) << false
            << QStringLiteral("xlsx: xl/workbook.xml: ");
        // Opening succeeds without the sheet part: it is looked for when the rows are asked for.
        // The relationships part above is needed already for opening.
        QTest::newRow("sheet part missing")
            << makeZip(without(QStringLiteral("xl/worksheets/sheet1.xml"))) << true
            << QStringLiteral("xlsx: missing part xl/worksheets/sheet1.xml");
        QTest::newRow("sheet cut short") << makeZip(replaced(QStringLiteral("xl/worksheets/sheet1.xml"),
            "<worksheet><sheetData><row r=\"1\"><c r=\"C1\"><v>1"))
                                         << true << QStringLiteral("xlsx: xl/worksheets/sheet1.xml: ");
        // With one shared string the only valid index is 0, so 1 is the first past the end.
        QTest::newRow("shared string out of range")
            << makeZip(workbookParts(
                   { { QStringLiteral("data"), "<row><c t=\"s\"><v>1</v></c></row>" } }, { "<t>only</t>" }))
            << true << QStringLiteral("xlsx: xl/worksheets/sheet1.xml: shared string index out of range: 1");
        // Sheet XML that is not well-formed, each fault once.
        const std::pair<const char*, QByteArray> badSheets[] = {
            { "end tag does not match", "<row><c><v>1</c></v></row>" },
            { "undeclared entity", "<row><c><v>&nbsp;</v></c></row>" },
            { "reference to an invalid character", "<row><c><v>&#0;</v></c></row>" },
            { "malformed reference", "<row><c><v>a & b</v></c></row>" },
            { "element inside a value", "<row><c><v><b/>1</v></c></row>" },
            { "'<' in an attribute", "<row r=\"<\"><c><v>1</v></c></row>" },
            { "unquoted attribute", "<row r=1><c><v>1</v></c></row>" },
            { "control character in text", "<row><c><v>1\x01</v></c></row>" },
            { "invalid UTF-8 in text", "<row><c><v>\xC3\x28</v></c></row>" },
            { "unterminated CDATA", "<row><c><v><![CDATA[1</v></c></row>" },
        };
        // Each body is put into an otherwise sound worksheet, so the fault under test is the only
        // one. In the UTF-8 case, for example, C3 announces a two-byte character, but 28 is no
        // continuation byte. The expected text stops after the part name, leaving the wording of
        // the message open.
        for (const auto& [name, body] : badSheets) {
            QTest::newRow(name) << makeZip(replaced(QStringLiteral("xl/worksheets/sheet1.xml"),
                "<worksheet><sheetData>" + body + "</sheetData></worksheet>"))
                                << true << QStringLiteral("xlsx: xl/worksheets/sheet1.xml: ");
        }
        // The document is well-formed and never uses the entity it declares; the declaration
        // itself is enough for refusal.
        QTest::newRow("document type declaration")
            << makeZip(replaced(QStringLiteral("xl/worksheets/sheet1.xml"),
                   "<!DOCTYPE w [<!ENTITY e \"x\">]><worksheet><sheetData/></worksheet>"))
            << true << QStringLiteral("xlsx: xl/worksheets/sheet1.xml: ");
        // The book opens, so a fault in the shared strings also comes to light only when a sheet
        // is read.
        QTest::newRow("shared strings not well-formed") << makeZip(
            workbookParts({ { QStringLiteral("data"), "<row><c t=\"s\"><v>0</v></c></row>" } },
                { "<t>a</x>" })) << true << QStringLiteral("xlsx: xl/sharedStrings.xml: ");
        QByteArray damaged = makeZip(good, true);
        damaged.replace("ZZZZ", "YYYY");
        QTest::newRow("damaged entry")
            << damaged << true << QStringLiteral("xlsx: xl/worksheets/sheet1.xml: damaged entry");
        // A claimed size is only believed as far as the bytes come: a small claim is read into a
        // block of that size, a claim past 64 MB is gathered as it inflates, one past 1 GB refused.
        const QByteArray sheetName = "xl/worksheets/sheet1.xml";
        for (const auto& [row, claim] : { std::pair { "claims 1 MB", quint32(1) << 20 },
                 std::pair { "claims 100 MB", quint32(100) << 20 } }) {
            QTest::newRow(row) << withClaimedSize(makeZip(good, true), sheetName, claim) << true
                               << QStringLiteral("xlsx: xl/worksheets/sheet1.xml: damaged entry");
        }
        // 3 << 30 is 3221225472, which fits an unsigned 32-bit field but not a signed one, hence
        // the quint32 before the shift. The refusal is about the claim alone, as the entry itself
        // is tiny.
        QTest::newRow("claims 3 GB") << withClaimedSize(makeZip(good, true), sheetName, quint32(3) << 30)
                                     << true
                                     << QStringLiteral("xlsx: xl/worksheets/sheet1.xml: part too large");
    }

    // A sheet past the 64 MB that are read in place as they inflate is gathered whole first, and
    // reads the same.
    void readsASheetPastTheStreamedSize()
    {
        // The 65 MB of filler sit in an XML comment, so the part passes the limit while holding
        // just two cells. The rows on either side show that reading goes on correctly across it.
        const QByteArray body = "<row r=\"1\"><c r=\"C1\"><v>first</v></c></row><!-- "
            + QByteArray(65 << 20, 'x') + " --><row r=\"2\"><c r=\"C2\"><v>last</v></c></row>";
        const QByteArray zip = makeZip(workbookParts({ { QStringLiteral("data"), body } }), true);
        DebugLogCapture log;
        const auto book = XlsxWorkbook::fromData(zip);
        QVERIFY(book);
        const auto rows = book->rows(QStringLiteral("data"));
        QVERIFY2(rows, qPrintable(log.lines().join(u'\n')));
        QCOMPARE(dump(*rows), QStringLiteral("1:C=first|2:C=last"));
    }

    void rejectsMalformedWorkbooks()
    {
        QFETCH(QByteArray, zip);
        QFETCH(bool, opens);
        QFETCH(QString, logged);
        DebugLogCapture log;
        const auto book = XlsxWorkbook::fromData(zip);
        QCOMPARE(bool(book), opens);
        // A book that opens must then fail on its sheet. Together with the comparison above, this
        // pins down at which of the two stages the fault is noticed.
        if (book)
            QVERIFY(!book->rows(QStringLiteral("data")));
        // Any captured line may match here, unlike in reportsTheFirstFault, where a second message
        // is a failure.
        QVERIFY2(log.anyStartsWith(logged), qPrintable(log.lines().join(u'\n')));
    }
};

// Gives the tests a QCoreApplication and no GUI, so they run without a display. The moc include
// has to follow the class, because Q_OBJECT is used in a source file and the generated code needs
// the full definition.
QTEST_GUILESS_MAIN(TestXlsxReader)
#include "test_xlsx_reader.moc"
