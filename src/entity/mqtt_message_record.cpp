#include "entity/mqtt_message_record.h"

#include "entity/json/json_model.h"
#include "platform/utf8.h"

#include <simdjson.h>

#include <string_view>

namespace mqtt_message_record {

namespace {

const QLatin1String timeMember(", \"time\": ");

// A document up to this size is checked by one parser per thread, which keeps its buffers for the
// next (a few bytes touched per byte of the largest document it has read); a larger one gets a
// parser of its own, freed after it, so a huge payload leaves nothing behind.
constexpr size_t keptParserBytes = 1 << 20;

simdjson::error_code parseJson(simdjson::dom::parser& parser, std::string_view text)
{
    // nlohmann sets no depth limit, and simdjson's default of 1024 would leave deeper documents
    // to it at its cost. A document nested deeper than half its length cannot close, so with that
    // limit simdjson decides every depth itself.
    if (parser.capacity() < text.size())
        if (const simdjson::error_code error = parser.allocate(text.size(), text.size() / 2 + 1))
            return error;
    return parser.parse(text.data(), text.size()).error();
}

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
    std::string_view text(utf8.data(), size_t(utf8.size()));
    // What nlohmann reads as nothing: a byte order mark at the start, and everything from the
    // first NUL on (a NUL inside a string it refuses, as the text cut there is refused too).
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return false;
    simdjson::error_code error;
    if (text.size() <= keptParserBytes) {
        thread_local simdjson::dom::parser parser;
        error = parseJson(parser, text);
    } else {
        simdjson::dom::parser parser;
        error = parseJson(parser, text);
    }
    switch (error) {
    case simdjson::SUCCESS:
        return true;
    // Faults of the text that nlohmann refuses as well.
    case simdjson::TAPE_ERROR:
    case simdjson::STRING_ERROR:
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
    case simdjson::EMPTY:
    case simdjson::UNESCAPED_CHARS:
    case simdjson::UNCLOSED_STRING:
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
    case simdjson::TRAILING_CONTENT:
        return false;
    // Above all a number: simdjson refuses integers beyond 64 bits, which nlohmann reads as
    // doubles. A parser that could not get its memory has no verdict either.
    default:
        return OrderedJson::accept(utf8.begin(), utf8.end());
    }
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
