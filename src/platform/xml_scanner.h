#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A forward-only reader of an XML document held in memory, for the bulky spreadsheet parts.
// QXmlStreamReader decodes every byte to UTF-16 and builds each token, which costs many times
// the inflating of a sheet; this walks the UTF-8 bytes in place and the caller makes a QString
// only of the text it keeps. It checks what a well-formed document needs (nesting, tag and
// attribute syntax, entity and character references, the characters and UTF-8 of text) but not
// namespace declarations: elements match by local name, so any prefix reads alike. There is no
// DTD support; a DOCTYPE is an error. The calls mirror QXmlStreamReader's.
class XmlScanner {
public:
    explicit XmlScanner(const QByteArray& document);
    // Reads a document as it is written, by another thread, into a block that never moves and has
    // room for one byte past the document: filled(have) waits until more than `have` bytes are
    // written and tells how many are, or returns `have` once no more will come. The scanner only
    // reads the bytes written so far, and writes only into them and, at the end, into the byte
    // after them. A token cut by the end of the bytes so far is read again once more have come,
    // so the calls see what they would see on the whole document.
    XmlScanner(std::shared_ptr<char[]> block, std::function<qsizetype(qsizetype)> filled);

    // The next child start element of the current element; false at its end or on an error.
    bool readNextStartElement();
    // Reads past the end of the current element.
    void skipCurrentElement();
    // The current element's text: its text, references and CDATA joined; an error when it holds
    // an element. Valid until the next call.
    std::string_view readElementText();

    // When the current element holds nothing but one child element of this name, written without
    // a prefix or attributes and holding plain text (no references, line breaks or characters
    // outside ASCII), reads past both and returns the text; otherwise reads nothing, and the
    // calls above read the element as usual. The common shape of a spreadsheet cell is read
    // this way in a fraction of the time.
    std::optional<std::string_view> readSimpleChild(std::string_view name);

    // Local name of the current start element.
    std::string_view name() const { return m_local; }
    // The value of the current start element's attribute of this qualified name, references
    // decoded; valid until the next call.
    std::optional<std::string_view> attribute(std::string_view qualifiedName) const;

    void raiseError(const QString& message);
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    qint64 lineNumber() const;
    // Where the scanner is, in bytes from the start, and the line of such a place: a caller that
    // finds a fault later can still tell its line.
    qsizetype offset() const { return m_p - m_begin; }
    qint64 lineAt(qsizetype offset) const;

private:
    enum class Token { Start, End, Text, EndOfDocument, Error, More };
    struct Attribute {
        std::string_view name;
        std::string_view value;
        int decoded = -1; // index into m_decoded when the value held references
    };

    Token next();
    Token nextToken();
    Token otherToken();
    bool fetch(); // false when no more bytes will come
    static QByteArray toUtf8(QByteArray document);
    Token startTag();
    Token endTag();
    Token text();
    bool skipMarkup(); // comment, processing instruction; false on an error
    bool decode(const char* begin, const char* end, std::string& out, bool inAttribute);
    [[gnu::noinline]] bool decodeAttribute(Attribute& attribute);
    bool checkText(const char* begin, const char* end, unsigned flags);
    bool fail(const char* at, const char* message);

    QByteArray m_document;
    const char* m_begin = nullptr;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    const char* m_errorAt = nullptr;
    QString m_error;

    // While the document arrives into m_block: the scanner stops at the last '<' written so far,
    // so that every '<' it sees ends the text before it, and marks that end with a NUL.
    std::shared_ptr<char[]> m_block;
    std::function<qsizetype(qsizetype)> m_filled;
    qsizetype m_known = 0; // bytes of the block written so far
    char* m_mark = nullptr; // the '<' the scanner stops at, NUL while it does
    char* m_searchFrom = nullptr; // where the next '<' after the mark can be
    bool m_complete = true;

    std::vector<std::string_view> m_open; // qualified names of the open elements
    bool m_rootSeen = false;
    bool m_pendingEnd = false; // the last start tag closed itself

    std::string_view m_local;
    std::vector<Attribute> m_attributes;
    std::vector<std::string> m_decoded;

    // The last text token: a span of the document, or decoded into m_scratch.
    std::string_view m_text;
    std::string m_scratch;
    std::string m_joined;
};
