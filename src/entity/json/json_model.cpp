#include "entity/json/json_model.h"

#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Builds the value nlohmann's own parser builds (a member name that comes again keeps its first
// place and takes the last value), in time linear in the text, whatever its shape: the library's
// ordered objects look each new member name up among all before it (18 s for a 900 KB object),
// and its parser callback, the way to limit the depth, scans each parent again after every object
// (45 s for 32 MB of small objects). Here the depth is counted as the values come: past
// kMaxJsonDepth nothing more is built, but the text is read to its end, so that a syntax error
// after that point is still the error it gives.
class JsonBuilder {
public:
    explicit JsonBuilder(OrderedJson& root)
        : m_root(root)
    {
    }
    bool tooDeep() const { return m_tooDeep; }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(OrderedJson::number_integer_t v) { return value(v); }
    bool number_unsigned(OrderedJson::number_unsigned_t v) { return value(v); }
    bool number_float(OrderedJson::number_float_t v, const OrderedJson::string_t&) { return value(v); }
    bool string(OrderedJson::string_t& v) { return value(std::move(v)); }
    bool binary(OrderedJson::binary_t& v) { return value(std::move(v)); }
    bool start_object(std::size_t) { return open(OrderedJson::value_t::object); }
    bool start_array(std::size_t) { return open(OrderedJson::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(OrderedJson::string_t& name);
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    using Members = OrderedJson::object_t::Container;

    // An object's member names by their place, looked up by text, once it has enough of them for
    // a search among all to cost more than the index.
    struct NameHash {
        using is_transparent = void;
        const Members* members;
        std::size_t operator()(std::size_t at) const
        {
            return (*this)(std::string_view((*members)[at].first));
        }
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    struct NameEqual {
        using is_transparent = void;
        const Members* members;
        std::string_view name(std::size_t at) const { return (*members)[at].first; }
        std::string_view name(std::string_view text) const { return text; }
        template <class A, class B> bool operator()(const A& a, const B& b) const
        {
            return name(a) == name(b);
        }
    };
    using NameIndex = std::unordered_set<std::size_t, NameHash, NameEqual>;
    static constexpr std::size_t kSearchedMembers = 16;

    struct Open {
        OrderedJson* value;
        OrderedJson* member = nullptr; // an object's member whose value comes next
        std::unique_ptr<NameIndex> names;
    };

    // Whether a value (or a member name) here stands inside too many arrays and objects.
    bool deeper()
    {
        if (m_open.size() > std::size_t(kMaxJsonDepth))
            m_tooDeep = true;
        return m_tooDeep;
    }
    template <class V> OrderedJson* place(V&& v)
    {
        if (m_open.empty()) {
            m_root = OrderedJson(std::forward<V>(v));
            return &m_root;
        }
        Open& parent = m_open.back();
        if (parent.value->is_array()) {
            OrderedJson::array_t& items = parent.value->get_ref<OrderedJson::array_t&>();
            items.emplace_back(std::forward<V>(v));
            return &items.back();
        }
        *parent.member = OrderedJson(std::forward<V>(v));
        return parent.member;
    }
    template <class V> bool value(V&& v)
    {
        if (!deeper())
            place(std::forward<V>(v));
        return true;
    }
    bool open(OrderedJson::value_t kind)
    {
        if (!deeper())
            m_open.push_back(Open { place(kind), nullptr, nullptr });
        return true;
    }
    bool close()
    {
        if (!m_tooDeep)
            m_open.pop_back();
        return true;
    }

    OrderedJson& m_root;
    std::vector<Open> m_open;
    bool m_tooDeep = false;
};

bool JsonBuilder::key(OrderedJson::string_t& name)
{
    if (deeper())
        return true;
    Open& object = m_open.back();
    Members& members = object.value->get_ref<OrderedJson::object_t&>();
    std::size_t at = members.size();
    if (object.names) {
        if (const auto found = object.names->find(std::string_view(name)); found != object.names->end())
            at = *found;
    } else {
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i].first == name) {
                at = i;
                break;
            }
    }
    if (at == members.size()) {
        members.emplace_back(std::move(name), nullptr);
        if (object.names) {
            object.names->insert(at);
        } else if (members.size() > kSearchedMembers) {
            object.names = std::make_unique<NameIndex>(
                members.size() * 2, NameHash { &members }, NameEqual { &members });
            for (std::size_t i = 0; i < members.size(); ++i)
                object.names->insert(i);
        }
    }
    object.member = &members[at].second;
    return true;
}

} // namespace

OrderedJson decodeJson(const QByteArray& utf8)
{
    OrderedJson value;
    JsonBuilder builder(value);
    try {
        OrderedJson::sax_parse(utf8.cbegin(), utf8.cend(), &builder);
    } catch (const OrderedJson::parse_error& e) {
        // The library's own text quotes the bytes it read; the byte offset says enough.
        throw JsonFormatError(QStringLiteral("invalid JSON at byte %1").arg(qulonglong(e.byte)));
    } catch (const OrderedJson::out_of_range&) {
        // A number too large for a double (1e400) is refused while parsing.
        throw JsonFormatError(QStringLiteral("JSON number out of range"));
    } catch (const OrderedJson::exception&) {
        throw JsonFormatError(QStringLiteral("invalid JSON"));
    }
    if (builder.tooDeep())
        throw JsonFormatError(QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth));
    return value;
}

OrderedJson decodeJsonObject(const QByteArray& utf8)
{
    OrderedJson value = decodeJson(utf8);
    if (!value.is_object())
        jsonmodel::throwKind(value, "object");
    return value;
}

QByteArray encodeJson(const OrderedJson& value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

QString jsonText(const OrderedJson& value)
{
    return QString::fromUtf8(encodeJson(value));
}

void nlohmann::adl_serializer<QString>::from_json(const ordered_json& j, QString& s)
{
    s = jsonmodel::Codec<QString>::read(j);
}

void nlohmann::adl_serializer<QString>::from_json(const json& j, QString& s)
{
    if (!j.is_string())
        throw JsonTypeError(QStringLiteral("expected a string"));
    s = QString::fromStdString(j.get_ref<const std::string&>());
}

namespace jsonmodel {

QString kindName(const OrderedJson& value)
{
    switch (value.type()) {
    case OrderedJson::value_t::string:
        return QStringLiteral("string");
    case OrderedJson::value_t::number_integer:
    case OrderedJson::value_t::number_unsigned:
        return QStringLiteral("integer");
    case OrderedJson::value_t::number_float:
        return QStringLiteral("real");
    case OrderedJson::value_t::boolean:
        return QStringLiteral("boolean");
    case OrderedJson::value_t::array:
        return QStringLiteral("array");
    case OrderedJson::value_t::object:
        return QStringLiteral("object");
    case OrderedJson::value_t::null:
        return QStringLiteral("null");
    default:
        return QStringLiteral("other");
    }
}

void throwKind(const OrderedJson& value, const char* expected)
{
    throw JsonTypeError(QStringLiteral("expected %1, got %2").arg(QLatin1String(expected), kindName(value)));
}

QString Codec<QString>::read(const OrderedJson& v)
{
    if (!v.is_string())
        throwKind(v, "string");
    return QString::fromStdString(v.get_ref<const std::string&>());
}

qint64 Codec<qint64>::read(const OrderedJson& v)
{
    if (v.is_number_unsigned()) {
        const auto value = v.get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw JsonTypeError(QStringLiteral("integer out of the 64-bit range"));
        return qint64(value);
    }
    if (!v.is_number_integer())
        throwKind(v, "integer");
    return v.get<std::int64_t>();
}

bool Codec<bool>::read(const OrderedJson& v)
{
    if (!v.is_boolean())
        throwKind(v, "boolean");
    return v.get<bool>();
}

double Codec<double>::read(const OrderedJson& v)
{
    if (!v.is_number_float())
        throwKind(v, "real");
    return v.get<double>();
}

double AnyNumber::read(const OrderedJson& v)
{
    if (!v.is_number())
        throwKind(v, "number");
    return v.get<double>();
}

DateTime Codec<DateTime>::read(const OrderedJson& v)
{
    return DateTime::parse(Codec<QString>::read(v));
}

} // namespace jsonmodel
