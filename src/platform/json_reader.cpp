#include "platform/json_reader.h"

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace json_reader {

namespace {

// Builds the value nlohmann's own parser builds (a member name that comes again keeps its first
// place and takes the last value), in time linear in the text, whatever its shape: the library's
// ordered objects look each new member name up among all before it (18 s for a 900 KB object),
// and its parser callback, the way to limit the depth, scans each parent again after every object
// (45 s for 32 MB of small objects). Here the depth is counted as the values come: past
// m_maxDepth nothing more is built, but the text is read to its end, so that a syntax error
// after that point is still the error it gives.
class JsonBuilder {
public:
    JsonBuilder(nlohmann::ordered_json& root, int maxDepth)
        : m_root(root)
        , m_maxDepth(maxDepth)
    {
    }
    bool tooDeep() const { return m_tooDeep; }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(nlohmann::ordered_json::number_integer_t v) { return value(v); }
    bool number_unsigned(nlohmann::ordered_json::number_unsigned_t v) { return value(v); }
    bool number_float(nlohmann::ordered_json::number_float_t v, const nlohmann::ordered_json::string_t&)
    {
        return value(v);
    }
    bool string(nlohmann::ordered_json::string_t& v) { return value(std::move(v)); }
    bool binary(nlohmann::ordered_json::binary_t& v) { return value(std::move(v)); }
    bool start_object(std::size_t) { return open(nlohmann::ordered_json::value_t::object); }
    bool start_array(std::size_t) { return open(nlohmann::ordered_json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(nlohmann::ordered_json::string_t& name);
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    using Members = nlohmann::ordered_json::object_t::Container;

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
        nlohmann::ordered_json* value;
        nlohmann::ordered_json* member = nullptr; // an object's member whose value comes next
        std::unique_ptr<NameIndex> names;
    };

    // Whether a value (or a member name) here stands inside too many arrays and objects.
    bool deeper()
    {
        if (m_open.size() > std::size_t(m_maxDepth))
            m_tooDeep = true;
        return m_tooDeep;
    }
    template <class V> nlohmann::ordered_json* place(V&& v)
    {
        if (m_open.empty()) {
            m_root = nlohmann::ordered_json(std::forward<V>(v));
            return &m_root;
        }
        Open& parent = m_open.back();
        if (parent.value->is_array()) {
            nlohmann::ordered_json::array_t& items
                = parent.value->get_ref<nlohmann::ordered_json::array_t&>();
            items.emplace_back(std::forward<V>(v));
            return &items.back();
        }
        *parent.member = nlohmann::ordered_json(std::forward<V>(v));
        return parent.member;
    }
    template <class V> bool value(V&& v)
    {
        if (!deeper())
            place(std::forward<V>(v));
        return true;
    }
    bool open(nlohmann::ordered_json::value_t kind)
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

    nlohmann::ordered_json& m_root;
    int m_maxDepth;
    std::vector<Open> m_open;
    bool m_tooDeep = false;
};

bool JsonBuilder::key(nlohmann::ordered_json::string_t& name)
{
    if (deeper())
        return true;
    Open& object = m_open.back();
    Members& members = object.value->get_ref<nlohmann::ordered_json::object_t&>();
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

Result read(const QByteArray& utf8, int maxDepth)
{
    Result result;
    JsonBuilder builder(result.value, maxDepth);
    try {
        nlohmann::ordered_json::sax_parse(utf8.cbegin(), utf8.cend(), &builder);
    } catch (const nlohmann::ordered_json::parse_error& e) {
        result.failure = Result::Failure::Syntax;
        result.byte = e.byte;
    } catch (const nlohmann::ordered_json::out_of_range&) {
        result.failure = Result::Failure::OutOfRange;
    } catch (const nlohmann::ordered_json::exception&) {
        result.failure = Result::Failure::Other;
    }
    if (result.failure == Result::Failure::None && builder.tooDeep())
        result.failure = Result::Failure::TooDeep;
    if (result.failure != Result::Failure::None)
        result.value = nullptr;
    return result;
}

} // namespace json_reader
