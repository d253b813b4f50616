/*
 * Splits an XML document into start tags, end tags and text, handing out views into its bytes and
 * copying only text that has to be rewritten. The document comes whole or as a block still being
 * filled; in the second case the readable part ends at the last '<' seen, and fetch moves that end
 * on. next hands out the tokens, and readNextStartElement, skipCurrentElement and readElementText
 * are loops over it that share the position, the open element names and the pending end of a
 * self-closing tag. A caller uses up one element before asking for its sibling. An error that next
 * has reported is final.
 */
#include "platform/xml_scanner.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Byte classes for the scanning loops. Every loop stops on NUL: QByteArray keeps one after the
// data, so the loops need no bounds check and look at the position only when they stop.
enum : unsigned {
    Stop = 1, // ends the run ('<', the quotes, NUL)
    Reference = 2, // '&'
    LineEnd = 4, // '\r', and in attribute values also '\t' and '\n'
    High = 8, // a byte of a multi-byte UTF-8 sequence
    Forbidden = 16, // a control character XML does not allow
};

// Builds the table for text or for attribute values. The order counts: the control characters are
// all forbidden first, then NUL, tab and the line ends get their own class over that.
constexpr std::array<unsigned char, 256> classes(bool attribute)
{
    std::array<unsigned char, 256> table {};
    for (int c = 0; c < 0x20; ++c)
        table[c] = Forbidden;
    // NUL has to stop the loops rather than just be flagged, since it is what keeps them inside
    // the buffer. The caller then compares the position with m_end to tell the end from a NUL
    // within the data.
    table[0] = Stop;
    // In an attribute value a tab or line feed becomes a space, so it has to send the value to
    // decode. In text both stand as they are and need no copy.
    table['\t'] = attribute ? (unsigned char)LineEnd : 0;
    table['\n'] = attribute ? (unsigned char)LineEnd : 0;
    table['\r'] = LineEnd;
    table['<'] = Stop;
    table['&'] = Reference;
    // One table serves values in either kind of quote, so both quotes stop the loop and startTag
    // steps over the one that did not open the value.
    if (attribute) {
        table['"'] = Stop;
        table['\''] = Stop;
    }
    for (int c = 0x80; c < 0x100; ++c)
        table[c] = High;
    return table;
}

constexpr auto textClass = classes(false);
constexpr auto attributeClass = classes(true);

// The colon counts as a name character, so a qualified name is scanned in one piece and localPart
// splits it later. Bytes from 0x80 up are taken as they are, so a multi-byte letter needs no
// decoding here.
constexpr std::array<bool, 256> nameChars()
{
    std::array<bool, 256> table {};
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    table['-'] = table['.'] = table['_'] = table[':'] = true;
    for (int c = 0x80; c < 0x100; ++c)
        table[c] = true;
    return table;
}

constexpr auto nameChar = nameChars();

// The characters a name may start with: a name does not start like a number.
constexpr std::array<bool, 256> nameStartChars()
{
    std::array<bool, 256> table = nameChars();
    for (int c = '0'; c <= '9'; ++c)
        table[c] = false;
    table['-'] = table['.'] = false;
    return table;
}

constexpr auto nameStartChar = nameStartChars();

// char may be signed, and a byte from 0x80 up would then be a negative table index.
inline unsigned char byte(const char* p)
{
    return static_cast<unsigned char>(*p);
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Most calls find no space at all: one comparison tells that.
inline const char* skipSpace(const char* p)
{
    while (byte(p) <= ' ' && isSpace(*p))
        ++p;
    return p;
}

// A name: a run of name characters that does not start like a number.
inline const char* scanName(const char* p)
{
    if (!nameStartChar[byte(p)])
        return p;
    ++p;
    while (nameChar[byte(p)])
        ++p;
    return p;
}

// Decodes each sequence to its code point and refuses overlong forms, surrogates, U+FFFE, U+FFFF
// and sequences cut off by the end. Control characters pass, as the class table catches those.
bool validUtf8(const char* p, const char* end)
{
    while (p < end) {
        const unsigned char c = byte(p);
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length;
        char32_t code;
        // C0 and C1 could only begin an overlong form of an ASCII character, and F5 and up would
        // lie beyond U+10FFFF, so no branch takes them.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            const unsigned char next = byte(p + i);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code point that needs this many bytes. E0 80 80 decodes to 0, which is
        // below 0x800, and is refused as overlong.
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE
            || code == 0xFFFF)
            return false;
        p += length;
    }
    return true;
}

// Checks the code point of a character reference. Characters written out directly are held to the
// same set by the class table and validUtf8 together.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a code point that isXmlChar has accepted. U+20AC takes the three-byte branch and gives
// E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool startsWith(const char* p, const char* end, std::string_view prefix)
{
    return size_t(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// Gives null when the text is not there, which may also mean that the bytes so far end before it;
// next then reads the token again with more.
const char* find(const char* p, const char* end, std::string_view what)
{
    const char* at = std::search(p, end, what.begin(), what.end());
    return at == end ? nullptr : at;
}

// Names are a few bytes: a loop beats a call to memcmp.
inline bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size() || (!a.empty() && a[0] != b[0]))
        return false;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Whether the bytes at p start with the text; they are compared one by one, so a NUL mark ends
// the comparison before the end of what was read so far.
inline bool startsWithName(const char* p, std::string_view text)
{
    for (const char c : text) {
        if (*p++ != c)
            return false;
    }
    return true;
}

// Whether the bytes at p are the end tag of this qualified name.
inline bool isEndTagOf(const char* p, std::string_view name)
{
    return p[0] == '<' && p[1] == '/' && startsWithName(p + 2, name) && p[2 + name.size()] == '>';
}

std::string_view localPart(std::string_view qualified)
{
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

} // namespace

// Brings the document to UTF-8 without a byte-order mark, the one form the scanning loops know. In
// little-endian UTF-16 the bytes 3C 00 become 0x003C, which is '<'.
QByteArray XmlScanner::toUtf8(QByteArray document)
{
    // UTF-16 parts are rare enough to pay for a conversion up front.
    if (document.startsWith("\xFF\xFE") || document.startsWith("\xFE\xFF")) {
        const bool little = document.startsWith("\xFF\xFE");
        QString text(qsizetype((document.size() - 2) / 2), Qt::Uninitialized);
        const auto* bytes = reinterpret_cast<const unsigned char*>(document.constData()) + 2;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const unsigned char a = bytes[2 * i], b = bytes[2 * i + 1];
            text[i] = QChar(char16_t(little ? (b << 8 | a) : (a << 8 | b)));
        }
        return text.toUtf8();
    }
    if (document.startsWith("\xEF\xBB\xBF"))
        document.remove(0, 3);
    return document;
}

// The scanner keeps the converted document in m_document, because the names, values and texts it
// hands out are views into it.
XmlScanner::XmlScanner(const QByteArray& document)
    : m_document(toUtf8(document))
{
    m_begin = m_p = m_document.constData();
    m_end = m_begin + m_document.size();
    m_open.reserve(16);
    m_attributes.reserve(8);
}

// Reads a document while it is still being written into block. filled takes the number of bytes
// known so far and returns the new number; the same number again means that all is written. The
// block must not move, since views point into it, and needs one byte of room after the document
// for the closing NUL.
XmlScanner::XmlScanner(std::shared_ptr<char[]> block, std::function<qsizetype(qsizetype)> filled)
    : m_block(std::move(block))
    , m_filled(std::move(filled))
    , m_complete(false)
{
    // The byte-order mark decides how to read the rest; a UTF-16 part is read whole.
    const auto waitForMore = [this] {
        const qsizetype now = m_filled(m_known);
        m_complete = now == m_known;
        m_known = now;
    };
    while (m_known < 3 && !m_complete)
        waitForMore();
    const std::string_view start(m_block.get(), size_t(std::min<qsizetype>(m_known, 3)));
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
        // The conversion needs the whole part, and the search for a '<' byte in fetch works on
        // UTF-8 only.
        while (!m_complete)
            waitForMore();
    }
    // All bytes are there, so the scanner works on its own copy from here on and lets go of the
    // block.
    if (m_complete) {
        m_document = toUtf8(QByteArray(m_block.get(), m_known));
        m_block.reset();
        m_begin = m_p = m_document.constData();
        m_end = m_begin + m_document.size();
    } else {
        // The readable part starts out empty, behind any byte-order mark, and the first fetch
        // gives it an end.
        m_begin = m_p = m_end = m_searchFrom = m_block.get() + (start.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        fetch();
    }
    m_open.reserve(16);
    m_attributes.reserve(8);
}

// Moves the end of the readable part on to a later '<' or to the end of the document. With
// "<a><b>x" known, the mark sits on the '<' of "<b>" and only "<a>" can be read; once "</b>" has
// followed, the mark moves to its '<' and "<b>x" can be read too. False means the document was
// already complete.
bool XmlScanner::fetch()
{
    if (m_complete)
        return false;
    // The end so far is the last '<' seen, marked with a NUL while the scanner stops there.
    if (m_mark) {
        *m_mark = '<';
        m_mark = nullptr;
    }
    for (;;) {
        char* const known = m_block.get() + m_known;
        // Searching backwards finds the last '<', which frees as many bytes as possible at once.
        for (char* q = known; q > m_searchFrom;) {
            if (*--q == '<') {
                m_end = m_mark = q;
                *q = '\0';
                m_searchFrom = q + 1;
                return true;
            }
        }
        m_searchFrom = known;
        const qsizetype now = m_filled(m_known);
        if (now == m_known) {
            // All written: the byte after the document is the block's last, and ends it.
            m_complete = true;
            m_end = known;
            *known = '\0';
            return true;
        }
        m_known = now;
    }
}

// Only the first error is kept, with the position it was raised at, so later failures that follow
// from it do not hide the cause.
void XmlScanner::raiseError(const QString& message)
{
    if (m_error.isEmpty()) {
        m_error = message;
        m_errorAt = m_p;
    }
}

// Moves the position to the fault before raising the error, so that lineNumber points there. It
// returns false so that a bool method can fail and return in one statement.
bool XmlScanner::fail(const char* at, const char* message)
{
    m_p = at;
    raiseError(QString::fromLatin1(message));
    return false;
}

// The line of the error if there is one, else of the current position. It counts from the start of
// the document on each call, so it is meant for messages and not for every token.
qint64 XmlScanner::lineNumber() const
{
    const char* at = m_errorAt ? m_errorAt : m_p;
    return 1 + std::count(m_begin, at, '\n');
}

// The offset counts from m_begin, so in the UTF-8 form and without the byte-order mark, and must
// lie within the bytes read so far.
qint64 XmlScanner::lineAt(qsizetype offset) const
{
    return 1 + std::count(m_begin, m_begin + offset, '\n');
}

// Looks through the attributes of the latest start tag, the first match winning. A decoded value
// lives in m_decoded, which the next start tag clears, so a caller that needs it longer has to
// copy it.
std::optional<std::string_view> XmlScanner::attribute(std::string_view qualifiedName) const
{
    for (const Attribute& a : m_attributes) {
        if (sameName(a.name, qualifiedName))
            return a.decoded < 0 ? a.value : std::string_view(m_decoded[size_t(a.decoded)]);
    }
    return std::nullopt;
}

// Writes the run to out with line ends normalised and references replaced. A line feed given as
// "&#10;" goes in as it is, even in an attribute value, where a literal one becomes a space.
bool XmlScanner::decode(const char* p, const char* end, std::string& out, bool inAttribute)
{
    out.clear();
    while (p < end) {
        const char c = *p;
        if (c == '\r') {
            out += inAttribute ? ' ' : '\n';
            // "\r\n" counts as a single line end, so both bytes are passed over for the one
            // character written.
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        if (inAttribute && (c == '\t' || c == '\n')) {
            out += ' ';
            ++p;
            continue;
        }
        if (c != '&') {
            out += c;
            ++p;
            continue;
        }
        const char* semicolon = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
        // Bounds how far a reference may reach. In "&#x10FFFF;", the highest code point, the
        // semicolon is 9 bytes after the '&'.
        if (!semicolon || semicolon - p > 12)
            return fail(p, "malformed reference");
        const std::string_view ref(p + 1, size_t(semicolon - p - 1));
        if (!ref.empty() && ref[0] == '#') {
            const bool hex = ref.size() > 1 && ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                return fail(p, "malformed character reference");
            char32_t code = 0;
            for (const char d : digits) {
                int v;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                else
                    return fail(p, "malformed character reference");
                // "&#x41;" gives 4, then 4 * 16 + 1 = 65, which is 'A'. Testing the range after
                // every digit keeps the value far from overflowing 32 bits.
                code = code * (hex ? 16 : 10) + char32_t(v);
                if (code > 0x10FFFF)
                    return fail(p, "character reference out of range");
            }
            if (!isXmlChar(code))
                return fail(p, "character reference to an invalid character");
            appendUtf8(out, code);
        } else if (ref == "lt") {
            out += '<';
        } else if (ref == "gt") {
            out += '>';
        } else if (ref == "amp") {
            out += '&';
        } else if (ref == "apos") {
            out += '\'';
        } else if (ref == "quot") {
            out += '"';
        } else {
            return fail(p, "undeclared entity");
        }
        p = semicolon + 1;
    }
    return true;
}

// Judges a run by the classes its loop collected, so plain ASCII never pays for the UTF-8 check.
// The error is placed at the start of the run, not at the offending byte.
bool XmlScanner::checkText(const char* begin, const char* end, unsigned flags)
{
    if (flags & Forbidden)
        return fail(begin, "invalid XML character");
    if ((flags & High) && !validUtf8(begin, end))
        return fail(begin, "invalid UTF-8");
    return true;
}

// Returns the next token. While the document is incomplete, a failure may only mean that the token
// is cut off, so it is tried again after each fetch; a real error is therefore reported once the
// whole document has come in.
inline XmlScanner::Token XmlScanner::next()
{
    if (hasError())
        return Token::Error;
    for (;;) {
        // Going back to this position is enough to retry, because the tag methods change m_open,
        // m_rootSeen and m_pendingEnd only once their token has been read in full.
        const char* start = m_p;
        const Token token = nextToken();
        if ((token != Token::Error && token != Token::More) || m_complete)
            return token;
        // The token may have been cut by the end of the bytes so far: read it again with more.
        m_p = start;
        m_error.clear();
        m_errorAt = nullptr;
        fetch();
    }
}

// The common tokens inside the document element, kept small so that it inlines into the loops
// that call it; everything else is in otherToken.
inline XmlScanner::Token XmlScanner::nextToken()
{
    // A self-closing tag gave its Start before; its End has to come before anything else is read.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return Token::End;
    }
    if (*m_p == '<') {
        const char c = m_p[1];
        if (c == '/')
            return endTag();
        if (c != '?' && c != '!')
            return startTag();
    } else if (m_p != m_end && !m_open.empty()) {
        return text();
    }
    return otherToken();
}

XmlScanner::Token XmlScanner::otherToken()
{
    // Comments, processing instructions and space outside the document element yield no token, so
    // the loop goes on behind them.
    for (;;) {
        if (*m_p != '<') {
            if (m_p == m_end) {
                if (!m_complete)
                    return Token::More;
                // The end is valid only when a document element was seen and every element is
                // closed. An empty document fails here too.
                if (!m_open.empty() || !m_rootSeen) {
                    fail(m_p, "premature end of document");
                    return Token::Error;
                }
                return Token::EndOfDocument;
            }
            if (m_open.empty()) {
                const char* after = skipSpace(m_p);
                if (*after != '<' && after != m_end) {
                    fail(after, "text outside the document element");
                    return Token::Error;
                }
                m_p = after;
                continue;
            }
            return text();
        }
        const char c = m_p[1];
        if (c == '/')
            return endTag();
        if (c == '?' || (c == '!' && startsWith(m_p, m_end, "<!--"))) {
            if (!skipMarkup())
                return Token::Error;
            continue;
        }
        if (c == '!') {
            if (startsWith(m_p, m_end, "<![CDATA[") && !m_open.empty()) {
                const char* begin = m_p + 9;
                const char* close = find(begin, m_end, "]]>");
                if (!close) {
                    fail(m_p, "unterminated CDATA section");
                    return Token::Error;
                }
                unsigned flags = 0;
                // Inside a CDATA section '<' and '&' are plain characters, so only these two
                // classes matter. The mask also drops the Stop class of NUL, which is why NUL is
                // looked for separately below.
                for (const char* q = begin; q < close; ++q)
                    flags |= textClass[byte(q)] & (Forbidden | High);
                if (std::find(begin, close, '\0') != close)
                    flags |= Forbidden;
                if (!checkText(begin, close, flags))
                    return Token::Error;
                m_text = std::string_view(begin, size_t(close - begin));
                // Pure ASCII without '\r' is handed out in place; the rest goes through m_scratch,
                // with "a\r\nb" becoming "a\nb".
                if (flags == 0 && std::find(begin, close, '\r') == close) {
                    m_p = close + 3;
                    return Token::Text;
                }
                m_scratch.assign(m_text);
                std::string normalised;
                for (size_t i = 0; i < m_scratch.size(); ++i) {
                    if (m_scratch[i] == '\r') {
                        normalised += '\n';
                        if (i + 1 < m_scratch.size() && m_scratch[i + 1] == '\n')
                            ++i;
                    } else {
                        normalised += m_scratch[i];
                    }
                }
                m_scratch = std::move(normalised);
                m_text = m_scratch;
                m_p = close + 3;
                return Token::Text;
            }
            fail(m_p,
                startsWith(m_p, m_end, "<!DOCTYPE") ? "document type declarations are not supported"
                                                    : "malformed markup");
            return Token::Error;
        }
        return startTag();
    }
}

// Moves past a processing instruction or a comment. The caller has made sure that m_p is at "<?"
// or "<!--".
bool XmlScanner::skipMarkup()
{
    if (m_p[1] == '?') {
        const char* close = find(m_p + 2, m_end, "?>");
        if (!close)
            return fail(m_p, "unterminated processing instruction");
        const std::string_view body(m_p + 2, size_t(close - m_p - 2));
        // The name must end after "xml": "xml-stylesheet" is an ordinary processing instruction
        // and may stand elsewhere than at the start.
        if (body.starts_with("xml") && (body.size() == 3 || isSpace(body[3]))) {
            if (m_p != m_begin)
                return fail(m_p, "XML declaration not at the start of the document");
            const size_t at = body.find("encoding");
            if (at != std::string_view::npos) {
                const size_t quote = body.find_first_of("\"'", at);
                const size_t endQuote
                    = quote == std::string_view::npos ? quote : body.find(body[quote], quote + 1);
                if (endQuote == std::string_view::npos)
                    return fail(m_p, "malformed XML declaration");
                const QString encoding
                    = QString::fromLatin1(body.substr(quote + 1, endQuote - quote - 1)).toLower();
                // "utf-16" is accepted because toUtf8 converts the bytes but leaves the
                // declaration as it was written.
                if (encoding != u"utf-8" && encoding != u"utf-16")
                    return fail(m_p, "unsupported encoding");
            }
        }
        m_p = close + 2;
        return true;
    }
    const char* close = find(m_p + 4, m_end, "-->");
    if (!close)
        return fail(m_p, "unterminated comment");
    m_p = close + 3;
    return true;
}

// Reads up to the next '<' or the end. The token is a view into the document unless a reference or
// '\r' calls for decode; then it lives in m_scratch and lasts only until that is used again.
XmlScanner::Token XmlScanner::text()
{
    const char* begin = m_p;
    const char* p = m_p;
    unsigned flags = 0;
    for (;;) {
        const unsigned cls = textClass[byte(p)];
        if (cls == 0) {
            ++p;
            continue;
        }
        if (cls & Stop)
            break;
        flags |= cls;
        ++p;
    }
    // The loop stopped on a NUL that is not the end of the readable part, so it belongs to the
    // data.
    if (*p == '\0' && p != m_end) {
        fail(p, "invalid XML character");
        return Token::Error;
    }
    m_p = p;
    if ((flags & (Forbidden | High)) && !checkText(begin, p, flags))
        return Token::Error;
    if (flags & (Reference | LineEnd)) {
        if (!decode(begin, p, m_scratch, false))
            return Token::Error;
        m_text = m_scratch;
    } else {
        m_text = std::string_view(begin, size_t(p - begin));
    }
    return Token::Text;
}

// Reads a tag with its attributes into m_local, m_attributes and m_decoded, replacing those of the
// tag before. The element goes onto m_open only at the closing '>', so a tag that is cut off
// leaves no trace there.
XmlScanner::Token XmlScanner::startTag()
{
    const char* nameBegin = m_p + 1;
    const char* p = scanName(nameBegin);
    if (p == nameBegin) {
        fail(m_p, "malformed start tag");
        return Token::Error;
    }
    if (m_open.empty() && m_rootSeen) {
        fail(m_p, "extra content after the document element");
        return Token::Error;
    }
    const std::string_view qualified(nameBegin, size_t(p - nameBegin));
    m_local = localPart(qualified);
    m_attributes.clear();
    m_decoded.clear();
    for (;;) {
        const char* afterSpace = skipSpace(p);
        const char c = *afterSpace;
        if (c == '>') {
            m_p = afterSpace + 1;
            m_open.push_back(qualified);
            m_rootSeen = true;
            return Token::Start;
        }
        // A self-closing element is never put on m_open; m_pendingEnd makes the next token its
        // End, so callers see the same pair as for "<a></a>".
        if (c == '/' && afterSpace[1] == '>') {
            m_p = afterSpace + 2;
            m_rootSeen = true;
            m_pendingEnd = true;
            return Token::Start;
        }
        // p is behind the name or a closing quote, and an attribute has to be set off from either
        // by space.
        if (afterSpace == p) {
            fail(p, "malformed start tag");
            return Token::Error;
        }
        const char* attrBegin = afterSpace;
        p = scanName(attrBegin);
        if (p == attrBegin) {
            fail(p, "malformed attribute");
            return Token::Error;
        }
        const std::string_view attrName(attrBegin, size_t(p - attrBegin));
        p = skipSpace(p);
        if (*p != '=') {
            fail(p, "attribute without a value");
            return Token::Error;
        }
        p = skipSpace(p + 1);
        const char quote = *p;
        if (quote != '"' && quote != '\'') {
            fail(p, "attribute value not quoted");
            return Token::Error;
        }
        const char* valueBegin = ++p;
        unsigned flags = 0;
        for (;;) {
            const unsigned cls = attributeClass[byte(p)];
            if (cls == 0) {
                ++p;
                continue;
            }
            // The quote that did not open the value is part of it, as the apostrophe in "it's".
            // The opening quote, '<' and NUL end the loop.
            if ((cls & Stop) && *p != (quote == '"' ? '\'' : '"'))
                break;
            flags |= cls & ~Stop;
            ++p;
        }
        if (*p != quote) {
            fail(p, *p == '<' ? "'<' in an attribute value" : "unterminated attribute value");
            return Token::Error;
        }
        if ((flags & (Forbidden | High)) && !checkText(valueBegin, p, flags))
            return Token::Error;
        // Braces, not emplace's parentheses: clang 14 has no parenthesised aggregate initialisation.
        Attribute& attribute = m_attributes.emplace_back(
            Attribute { attrName, std::string_view(valueBegin, size_t(p - valueBegin)), -1 });
        if ((flags & (Reference | LineEnd)) && !decodeAttribute(attribute))
            return Token::Error;
        ++p;
    }
}

// Kept out of startTag, so that the common tag needs no room for a decoded value.
bool XmlScanner::decodeAttribute(Attribute& attribute)
{
    std::string decoded;
    const char* begin = attribute.value.data();
    if (!decode(begin, begin + attribute.value.size(), decoded, true))
        return false;
    // An index is kept rather than a view, because it still holds if the strings move when
    // m_decoded grows.
    attribute.decoded = int(m_decoded.size());
    m_decoded.push_back(std::move(decoded));
    return true;
}

XmlScanner::Token XmlScanner::endTag()
{
    const char* nameBegin = m_p + 2;
    // Nearly always the name of the open element: compare it in place before scanning a name.
    if (!m_open.empty()) {
        const std::string_view open = m_open.back();
        if (isEndTagOf(m_p, open)) {
            m_open.pop_back();
            m_p = nameBegin + open.size() + 1;
            return Token::End;
        }
    }
    // Reached for a tag with space before its '>', such as "</c >", and for one that does not
    // match.
    const char* p = scanName(nameBegin);
    const std::string_view qualified(nameBegin, size_t(p - nameBegin));
    p = skipSpace(p);
    if (*p != '>' || qualified.empty()) {
        fail(m_p, "malformed end tag");
        return Token::Error;
    }
    if (m_open.empty() || !sameName(m_open.back(), qualified)) {
        fail(m_p, "end tag does not match its start tag");
        return Token::Error;
    }
    m_open.pop_back();
    m_p = p + 1;
    return Token::End;
}

// Moves to the next start tag, passing over text. False mostly means that the parent's end tag was
// read, but also the end of the document or an error, which hasError tells apart. A child that was
// not read or skipped is entered, not passed.
bool XmlScanner::readNextStartElement()
{
    for (;;) {
        switch (next()) {
        case Token::Start:
            return true;
        case Token::Text:
            continue;
        default:
            return false;
        }
    }
}

// Skips the rest of the element whose start tag was read last, with all its children.
void XmlScanner::skipCurrentElement()
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return;
    }
    const size_t depth = m_open.size();
    for (;;) {
        switch (next()) {
        case Token::End:
            // Only the element's own end brings the stack below depth. With depth 3, the End of a
            // child leaves 3 names open and the element's own leaves 2.
            if (m_open.size() < depth)
                return;
            continue;
        case Token::Start:
        case Token::Text:
            continue;
        default:
            return;
        }
    }
}

// A shortcut for an element that holds just one plain child. After "<c>", the bytes
// "<v>12</v></c>" give "12" for the name "v", and the position is then behind "</c>", with no End
// left to come for either element. No result leaves the scanner as it was, so the caller can read
// the element the usual way.
std::optional<std::string_view> XmlScanner::readSimpleChild(std::string_view name)
{
    if (m_pendingEnd || hasError() || m_open.empty())
        return std::nullopt;
    const char* p = m_p;
    if (p[0] != '<' || !startsWithName(p + 1, name) || p[1 + name.size()] != '>')
        return std::nullopt;
    const char* const textBegin = p + name.size() + 2;
    p = textBegin;
    // Only class 0 bytes are taken: a reference, '\r', a multi-byte character or the end of the
    // readable part makes the test below fail, so the result never needs decoding or checking.
    while (textClass[byte(p)] == 0)
        ++p;
    const char* const textEnd = p;
    if (!isEndTagOf(p, name))
        return std::nullopt;
    p += name.size() + 3;
    const std::string_view open = m_open.back();
    if (!isEndTagOf(p, open))
        return std::nullopt;
    m_p = p + open.size() + 3;
    m_open.pop_back();
    return std::string_view(textBegin, size_t(textEnd - textBegin));
}

// Reads the text of the current element up to and including its end tag; call it right after the
// Start. A single piece that needed no decoding comes back as a view into the document, while the
// rest is gathered in m_joined, which a later call may overwrite.
std::string_view XmlScanner::readElementText()
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return {};
    }
    std::string_view first;
    bool joined = false;
    for (;;) {
        switch (next()) {
        case Token::Text:
            if (joined) {
                m_joined += m_text;
            } else if (first.data() == nullptr) {
                first = m_text;
                // m_text may live in m_scratch, which the next token reuses.
                if (!first.empty() && first.data() == m_scratch.data()) {
                    m_joined.assign(first);
                    joined = true;
                }
            } else {
                // A second piece, as after a comment or a CDATA section, forces the copy that a
                // single piece does without.
                m_joined.assign(first);
                m_joined += m_text;
                joined = true;
            }
            continue;
        case Token::End:
            return joined ? std::string_view(m_joined) : first;
        // A child element is an error here rather than being skipped, and it ends the reading of
        // the whole document.
        case Token::Start:
            fail(m_p, "expected character data");
            return {};
        default:
            return {};
        }
    }
}
