#include "entity/mqtt_message_record.h"

#include "entity/json/json_model.h"
#include "platform/utf8.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace mqtt_message_record {

namespace {

const QLatin1String timeMember(", \"time\": ");

// One JSON document by the grammar nlohmann's accept() reads (no depth limit, a number refused only
// when it is too large for a double), checked in one pass over the bytes that keeps nothing but a
// bit per open array or object: a check that allocates as it reads pays for fresh memory on every
// large payload, more than decoding the payload costs. Every byte is ASCII but within strings,
// whose UTF-8 simdjson checks beforehand.
class JsonGrammar {
public:
    explicit JsonGrammar(std::string_view text)
        : m_at(text.data())
        , m_end(text.data() + text.size())
    {
    }

    bool document()
    {
        blanks();
        if (!value())
            return false;
        blanks();
        return m_at == m_end;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    void blanks()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    bool word(std::string_view w)
    {
        if (size_t(m_end - m_at) < w.size() || std::string_view(m_at, w.size()) != w)
            return false;
        m_at += w.size();
        return true;
    }

    // Arrays and objects without recursion: `m_open` holds whether each open one is an object.
    bool value()
    {
        for (;;) {
            if (m_at == m_end)
                return false;
            const char c = *m_at;
            bool opened = false;
            if (c == '[' || c == '{') {
                ++m_at;
                blanks();
                if (take(c == '[' ? ']' : '}')) {
                    // empty: a complete value
                } else {
                    m_open.push_back(c == '{');
                    opened = true;
                }
            } else if (!scalar()) {
                return false;
            }
            if (opened) {
                if (m_open.back() && !member())
                    return false;
                continue; // the first element
            }
            // After a complete value: close what ends here, until an element follows or the
            // outermost value is done.
            for (;;) {
                if (m_open.empty())
                    return true;
                blanks();
                if (take(',')) {
                    blanks();
                    if (m_open.back() && !member())
                        return false;
                    break; // the next element
                }
                if (!take(m_open.back() ? '}' : ']'))
                    return false;
                m_open.pop_back();
            }
        }
    }
    // A member's name and ":", up to its value.
    bool member()
    {
        if (!string())
            return false;
        blanks();
        if (!take(':'))
            return false;
        blanks();
        return true;
    }
    bool scalar()
    {
        switch (*m_at) {
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    bool string()
    {
        if (!take('"'))
            return false;
        while (m_at != m_end) {
            const char c = *m_at++;
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c == '\\' && !escape())
                return false;
        }
        return false;
    }
    // After a "\": one escape; a \u surrogate only as a high one followed by a low one.
    bool escape()
    {
        if (m_at == m_end)
            return false;
        switch (*m_at++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        const int unit = hex4();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        if (unit < 0xD800 || unit > 0xDBFF)
            return true;
        if (!word("\\u"))
            return false;
        const int low = hex4();
        return low >= 0xDC00 && low <= 0xDFFF;
    }
    int hex4()
    {
        if (m_end - m_at < 4)
            return -1;
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_at[i];
            if (!isHex(c))
                return -1;
            unit = unit * 16 + (isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        m_at += 4;
        return unit;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, refused as nlohmann refuses one that a
    // double cannot hold (it reads an integer past 64 bits as a double, and takes underflow as 0).
    bool number()
    {
        const char* start = m_at;
        take('-');
        if (m_at == m_end || !isDigit(*m_at))
            return false;
        // The power of ten of the first significant digit, to see whether it may overflow.
        qint64 magnitude = 0;
        bool significant = false;
        if (*m_at == '0') {
            ++m_at;
        } else {
            significant = true;
            while (m_at != m_end && isDigit(*m_at))
                ++m_at, ++magnitude;
            --magnitude;
        }
        if (take('.')) {
            if (m_at == m_end || !isDigit(*m_at))
                return false;
            qint64 zeros = 0;
            while (m_at != m_end && isDigit(*m_at)) {
                if (!significant && *m_at == '0')
                    ++zeros;
                else if (!significant)
                    significant = true, magnitude = -zeros - 1;
                ++m_at;
            }
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            const bool negative = m_at != m_end && *m_at == '-';
            if (!take('+'))
                take('-');
            if (m_at == m_end || !isDigit(*m_at))
                return false;
            qint64 exponent = 0;
            while (m_at != m_end && isDigit(*m_at)) {
                exponent = std::min<qint64>(exponent * 10 + (*m_at - '0'), qint64(1) << 40);
                ++m_at;
            }
            magnitude += negative ? -exponent : exponent;
        }
        // Below 10^308 every number is a finite double; from there on, the conversion decides.
        if (!significant || magnitude < 308)
            return true;
        double value = 0;
        const std::from_chars_result read = std::from_chars(start, m_at, value);
        return read.ec == std::errc() && std::isfinite(value);
    }

    const char* m_at;
    const char* m_end;
    std::vector<bool> m_open;
};

QString jsonString(const QString& text)
{
    const OrderedJson value = text.toStdString();
    return QString::fromStdString(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

QString compose(const QString& topic, const QString& payloadText, bool isJson, qint64 time)
{
    return QStringLiteral("{\"topic\": ") + jsonString(topic) + QStringLiteral(", \"msg\": ")
        + (isJson ? payloadText : jsonString(payloadText)) + timeMember + QString::number(time)
        + QLatin1Char('}');
}

} // namespace

QString payloadText(const QByteArray& payload)
{
    if (std::optional<QString> text = decodeUtf8Strict(payload))
        return *std::move(text);
    return QString::fromLatin1(payload);
}

bool isJsonUtf8(QByteArrayView utf8)
{
    // The whole text: a NUL or a byte order mark is no blank, so one outside a string makes the
    // text no JSON (nlohmann would read a NUL as the end and skip a leading mark, and the record
    // would then hold them raw). Outside strings any byte past ASCII is refused anyway, so the
    // UTF-8 of the whole text is that of its strings.
    const std::string_view text(utf8.data(), size_t(utf8.size()));
    return !text.empty() && simdjson::validate_utf8(text.data(), text.size()) && JsonGrammar(text).document();
}

bool isJson(const QString& payloadText)
{
    return isJsonUtf8(payloadText.toUtf8());
}

QString write(const QString& topic, const QString& payloadText, qint64 time)
{
    return compose(topic, payloadText, isJson(payloadText), time);
}

QString fromPayload(const QString& topic, const QByteArray& payload, qint64 time)
{
    std::optional<QString> text = decodeUtf8Strict(payload);
    if (!text)
        return write(topic, QString::fromLatin1(payload), time);
    // The decoder drops one byte order mark at the start; the rest is the text's UTF-8 as is.
    QByteArrayView utf8(payload);
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8 = utf8.sliced(3);
    return compose(topic, *text, isJsonUtf8(utf8), time);
}

std::optional<qint64> arrivalTime(const QString& record)
{
    // The time is the last member; a payload holding the same words comes before it.
    const qsizetype at = record.lastIndexOf(timeMember);
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 ms = record.mid(at + timeMember.size()).chopped(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ms;
}

} // namespace mqtt_message_record
