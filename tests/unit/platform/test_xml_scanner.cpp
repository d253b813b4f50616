#include "platform/xml_scanner.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Everything a reader can see of a document, in one line: elements with their "r" and "t"
// attributes, the text of <v> and <t>, <skip> skipped, and the fault with its line. A <c> or
// <si> is first offered to readSimpleChild, whose result is written as the calls below write
// the same child: the shortcut must read exactly what they do, or leave the element to them.
void trace(XmlScanner& xml, QString& out)
{
    while (xml.readNextStartElement()) {
        const std::string_view name = xml.name();
        out += u'<' + QString::fromUtf8(name.data(), qsizetype(name.size()));
        for (const char* attribute : { "r", "t" }) {
            if (const auto value = xml.attribute(attribute))
                out += u' ' + QString::fromUtf8(value->data(), qsizetype(value->size()));
        }
        out += u'>';
        const char* simple = name == "c" ? "v" : name == "si" ? "t" : nullptr;
        if (simple) {
            if (const auto text = xml.readSimpleChild(simple)) {
                out += u'<' + QString::fromLatin1(simple) + u">["_s
                    + QString::fromUtf8(text->data(), qsizetype(text->size())) + u"]//"_s;
                continue;
            }
        }
        if (name == "v" || name == "t") {
            const std::string_view text = xml.readElementText();
            out += u'[' + QString::fromUtf8(text.data(), qsizetype(text.size())) + u']';
        } else if (name == "skip") {
            xml.skipCurrentElement();
        } else {
            trace(xml, out);
        }
        out += u'/';
    }
}

QString traceOf(XmlScanner& xml)
{
    QString out;
    trace(xml, out);
    while (xml.readNextStartElement()) // after the root: only its end, or a fault
        xml.skipCurrentElement();
    if (xml.hasError())
        out += u" error: "_s + xml.errorString() + u" at line "_s + QString::number(xml.lineNumber());
    return out;
}

// The document written into the scanner's block in the given pieces, as an inflater writes it:
// a piece each time the scanner waits. The block's unwritten bytes hold '<', so a scanner that
// read past what was written would show it in the trace.
QString traceInPieces(const QByteArray& document, const QList<QByteArray>& pieces)
{
    std::shared_ptr<char[]> block(new char[size_t(document.size()) + 1]);
    std::fill_n(block.get(), document.size() + 1, '<');
    qsizetype next = 0, written = 0;
    XmlScanner xml(block, [&](qsizetype have) {
        if (have != written)
            qFatal("the scanner waits for bytes it was already told of");
        while (next < pieces.size() && pieces[next].isEmpty())
            ++next;
        if (next == pieces.size())
            return written;
        const QByteArray& piece = pieces[next++];
        std::copy(piece.begin(), piece.end(), block.get() + written);
        written += piece.size();
        return written;
    });
    return traceOf(xml);
}

} // namespace

class TestXmlScanner : public QObject {
    Q_OBJECT
private slots:
    // A document that arrives in pieces reads exactly as the whole one, wherever the pieces are
    // cut: in a name, an attribute, a reference, a comment or CDATA holding '<', a UTF-8
    // sequence, the byte-order mark; and faults come with the same text and line.
    void readsPiecesAsTheWhole_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("sheet shapes")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- a < b -->"
                          "<w:worksheet xmlns:w=\"u\"><w:sheetData>\n<row r=\"1\"><c r='A1' t=\"s\">"
                          "<v>12</v></c><c r=\"B&amp;1\"><v>a&lt;b&#x1EA1;\r\nc</v></c></row>\n"
                          "<row r=\"2\"><c t=\"inlineStr\"><is><t><![CDATA[<x>]]>y<?pi <z?>ư</t></is>"
                          "</c><c r=\"C2\"/><skip><a><b>q</b></a></skip></row></w:sheetData>"
                          "</w:worksheet>\n  ");
        QTest::newRow("cell shapes")
            << QByteArray("<x:sst><si><t>plain</t></si><si><t xml:space=\"preserve\"> a</t></si>"
                          "<si><t>1</t><t>2</t></si><si><r><t>rich</t></r></si><si/><si><t/></si>"
                          "<row><x:c r=\"A1\"><v>7</v></x:c><c><x:v>8</x:v></c><c><v>9</v><f>x</f></c>"
                          "<c><v>a&amp;b</v></c><c><v>\xC3\xA0</v></c><c><v>tab\tend</v></c>"
                          "<c><v></v></c><c><v>10</v> </c><c><v>1</v ></c></row>"
                          "<si><t>unended</t></x:sst>");
        QTest::newRow("end tag that does not match, line 3")
            << QByteArray("<worksheet>\n<row r=\"1\"><v>1</v></row>\n<row><v>2</x></row></worksheet>");
        QTest::newRow("'<' in an attribute") << QByteArray("<a>\n<c r=\"A<1\"><v>1</v></c></a>");
        QTest::newRow("unterminated comment") << QByteArray("<a><v>1</v>\n<!-- <b> </a>");
        QTest::newRow("cut short") << QByteArray("<a><row r=\"1\"><v>1</v></row>\n<row><v>2");
        QTest::newRow("text after the root") << QByteArray("<a><v>1</v></a>\nx<b/>");
        QTest::newRow("invalid UTF-8") << QByteArray("<a>\n<v>\xC3\x28</v></a>");
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0a\0>\0<\0v\0>\0"
                                              "1\0<\0/\0v\0>\0<\0/\0a\0>\0",
            32);
    }

    void readsPiecesAsTheWhole()
    {
        QFETCH(QByteArray, document);
        XmlScanner whole(document);
        const QString expected = traceOf(whole);
        QVERIFY(!expected.isEmpty());
        for (qsizetype cut = 0; cut <= document.size(); ++cut) {
            QCOMPARE(traceInPieces(document, { document.left(cut), document.mid(cut) }), expected);
        }
        QList<QByteArray> bytes;
        for (const char c : document)
            bytes.append(QByteArray(1, c));
        QCOMPARE(traceInPieces(document, bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestXmlScanner)
#include "test_xml_scanner.moc"
