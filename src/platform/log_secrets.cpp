#include "platform/log_secrets.h"

#include "platform/log_mask.h"

#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <map>
#include <string_view>

namespace log_secrets {

// One character of a value, with what its forms are made of.
struct SecretUnit {
    char32_t code = 0;
    std::array<char16_t, 2> utf16 {};
    int utf16Size = 0;
    std::array<std::uint8_t, 4> utf8 {};
    int utf8Size = 0;
    bool plain = false; // an ASCII letter or digit: no writer encodes it
};

namespace {

using Positions = QVarLengthArray<qsizetype, 8>;

SecretUnit unitOf(char32_t code)
{
    SecretUnit unit;
    unit.code = code;
    if (QChar::requiresSurrogates(code)) {
        unit.utf16 = { QChar::highSurrogate(code), QChar::lowSurrogate(code) };
        unit.utf16Size = 2;
    } else {
        unit.utf16 = { char16_t(code), 0 };
        unit.utf16Size = 1;
    }
    if (code < 0x80) {
        unit.utf8 = { std::uint8_t(code) };
        unit.utf8Size = 1;
    } else if (code < 0x800) {
        unit.utf8 = { std::uint8_t(0xC0 | code >> 6), std::uint8_t(0x80 | (code & 0x3F)) };
        unit.utf8Size = 2;
    } else if (code < 0x10000) {
        unit.utf8 = { std::uint8_t(0xE0 | code >> 12), std::uint8_t(0x80 | (code >> 6 & 0x3F)),
            std::uint8_t(0x80 | (code & 0x3F)) };
        unit.utf8Size = 3;
    } else {
        unit.utf8 = { std::uint8_t(0xF0 | code >> 18), std::uint8_t(0x80 | (code >> 12 & 0x3F)),
            std::uint8_t(0x80 | (code >> 6 & 0x3F)), std::uint8_t(0x80 | (code & 0x3F)) };
        unit.utf8Size = 4;
    }
    unit.plain
        = (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9');
    return unit;
}

// The letter of JSON's short escape for a control character, or 0.
char16_t shortEscape(char32_t code)
{
    switch (code) {
    case u'\b':
        return u'b';
    case u'\f':
        return u'f';
    case u'\n':
        return u'n';
    case u'\r':
        return u'r';
    case u'\t':
        return u't';
    default:
        return 0;
    }
}

// A text read with its bounds checked: -1 past its end.
class Text {
public:
    explicit Text(QStringView text)
        : m_text(text)
    {
    }
    int at(qsizetype i) const { return i < m_text.size() ? m_text[i].unicode() : -1; }
    // How many backslashes stand from `i` on, counted up to 4: no form needs more, and a long run
    // counted to its end at each of its places would make a line of them cost its length squared.
    int backslashesFrom(qsizetype i) const
    {
        int count = 0;
        while (count < 4 && at(i + count) == u'\\')
            ++count;
        return count;
    }
    // The value of `digits` hex digits of either case from `i`, or -1.
    int hex(qsizetype i, int digits) const
    {
        int value = 0;
        for (int d = 0; d < digits; ++d) {
            const int c = at(i + d);
            int digit = -1;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    }
    bool startsWith(qsizetype i, QStringView form) const
    {
        return i <= m_text.size() && m_text.sliced(i).startsWith(form);
    }

private:
    QStringView m_text;
};

void add(Positions& positions, qsizetype position)
{
    if (!positions.contains(position))
        positions.append(position);
}

// Where each form of `unit` that starts at `at` ends.
void advance(const SecretUnit& unit, const Text& text, qsizetype at, Positions& ends)
{
    if (text.at(at) == unit.utf16[0] && (unit.utf16Size == 1 || text.at(at + 1) == unit.utf16[1]))
        add(ends, at + unit.utf16Size);
    if (unit.plain)
        return;

    qsizetype end = at;
    bool encoded = true;
    for (int i = 0; encoded && i < unit.utf8Size; ++i, end += 3)
        encoded = text.at(end) == u'%' && text.hex(end + 1, 2) == unit.utf8[i];
    if (encoded)
        add(ends, end);
    if (unit.code == u' ' && text.at(at) == u'+')
        add(ends, at + 1);
    if (unit.code == u'\'') {
        // Shell-quoted, and that in a JSON text.
        for (const QStringView form : { QStringView(u"'\\''"), QStringView(u"'\\\\''") })
            if (text.startsWith(at, form))
                add(ends, at + form.size());
    }

    // JSON-escaped once, or twice: a quote behind 1 or 3 backslashes, a backslash as 2 or 4 (4
    // standing for 4 or more).
    const int run = text.backslashesFrom(at);
    if (run == 0)
        return;
    if (unit.code == u'"' && (run == 1 || run == 3) && text.at(at + run) == u'"')
        add(ends, at + run + 1);
    if (unit.code == u'\\' && run >= 2) {
        add(ends, at + 2);
        if (run >= 4)
            add(ends, at + 4);
    }
    if (unit.code == u'/' && run <= 3 && text.at(at + run) == u'/')
        add(ends, at + run + 1);
    for (const int depth : { 1, 2 }) {
        if (run != depth)
            continue;
        if (const char16_t letter = shortEscape(unit.code); letter && text.at(at + depth) == letter)
            add(ends, at + depth + 1);
        end = at;
        encoded = true;
        for (int i = 0; encoded && i < unit.utf16Size; ++i, end += depth + 5)
            encoded = text.backslashesFrom(end) == depth && text.at(end + depth) == u'u'
                && text.hex(end + depth + 1, 4) == unit.utf16[i];
        if (encoded)
            add(ends, end);
    }
}

// The code units a form of the character can start with.
QVarLengthArray<char16_t, 4> starts(const SecretUnit& unit)
{
    QVarLengthArray<char16_t, 4> units { unit.utf16[0] };
    if (!unit.plain)
        units << u'%' << u'\\';
    if (unit.code == u' ')
        units << u'+';
    return units;
}

// Two code units as a key of the pairs table: ASCII pairs each get their own.
unsigned pairKey(char16_t one, char16_t two)
{
    return ((unsigned(one) << 7) ^ two) & 0xFFFF;
}

// The first place from `at` on (before `last`) where a pair of the table starts, else `last`: the
// look most units end at, a load and a bit each, in a loop of its own so that all it uses stays in
// registers.
[[gnu::noinline]] qsizetype nextCandidate(
    const char16_t* units, qsizetype at, qsizetype last, const std::uint64_t* pairs)
{
    if (at >= last)
        return last;
    char16_t one = units[at];
    for (; at < last; ++at) {
        const char16_t two = units[at + 1];
        const unsigned key = pairKey(one, two);
        if (pairs[key >> 6] >> (key & 63) & 1)
            return at;
        one = two;
    }
    return last;
}

qsizetype characters(const QString& value)
{
    return value.size()
        - std::count_if(value.cbegin(), value.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

} // namespace

Matcher::Matcher(const Secrets& secrets)
    : m_pairs(0x10000 / 64)
{
    QStringList values;
    for (const QString& value : secrets.values)
        if (characters(value) >= kShortest)
            values.append(value);
    for (const Login& login : secrets.logins)
        if (characters(login.password) >= kShortest)
            values.append(QString::fromLatin1((login.user + u':' + login.password).toUtf8().toBase64()));
    values.removeDuplicates();

    for (const QString& value : values) {
        Pattern pattern;
        for (const char32_t code : value.toUcs4())
            pattern.push_back(unitOf(code));
        const auto index = std::uint32_t(m_patterns.size());
        const SecretUnit& first = pattern.front();
        for (const char16_t start : starts(first)) {
            std::vector<std::uint32_t>& list = m_byStart[start & 0xFF];
            if (list.empty() || list.back() != index)
                list.push_back(index);
        }
        // Every value has two characters at least, so its forms' first two code units.
        const auto addPair = [this](char16_t one, char16_t two) {
            const unsigned key = pairKey(one, two);
            m_pairs[key >> 6] |= std::uint64_t(1) << (key & 63);
        };
        const auto thenSecond = [&](char16_t one) {
            for (const char16_t two : starts(pattern[1]))
                addPair(one, two);
        };
        if (first.utf16Size == 2)
            addPair(first.utf16[0], first.utf16[1]);
        else
            thenSecond(first.utf16[0]);
        if (!first.plain) {
            for (const char16_t digit : std::u16string_view(u"0123456789abcdefABCDEF"))
                addPair(u'%', digit);
            for (const char16_t escaped : std::u16string_view(u"\\\"/ubfnrt"))
                addPair(u'\\', escaped);
        }
        if (first.code == u' ')
            thenSecond(u'+');
        if (first.code == u'\'')
            addPair(u'\'', u'\\');
        m_backslashFirst = m_backslashFirst || first.code == u'\\';
        m_patterns.push_back(std::move(pattern));
    }
}

Matcher::~Matcher() = default;

qsizetype Matcher::matchEnd(QStringView text, qsizetype at, const Pattern& pattern) const
{
    // Letters and digits stand only as they are: compared straight, until the first other one.
    std::size_t unit = 0;
    for (; unit < pattern.size() && pattern[unit].plain; ++unit, ++at)
        if (at >= text.size() || text[at].unicode() != pattern[unit].utf16[0])
            return -1;
    if (unit == pattern.size())
        return at;
    // Every other form starts with one of these.
    const int c = at < text.size() ? text[at].unicode() : -1;
    if (c != pattern[unit].utf16[0] && c != u'%' && c != u'\\' && c != u'+')
        return -1;
    const Text read(text);
    Positions first { at };
    Positions second;
    Positions* now = &first;
    Positions* next = &second;
    for (; unit < pattern.size(); ++unit) {
        next->clear();
        for (const qsizetype position : *now)
            advance(pattern[unit], read, position, *next);
        if (next->isEmpty())
            return -1;
        std::swap(now, next);
    }
    return *std::max_element(now->begin(), now->end());
}

QString Matcher::masked(const QString& text) const
{
    const QStringView view(text);
    const char16_t* units = view.utf16();
    QString out;
    qsizetype copied = 0; // all before it is in `out`
    qsizetype start = -1; // the stretch being masked, from `start` to `end`
    qsizetype end = -1;
    const std::uint64_t* pairs = m_pairs.data();
    const qsizetype last = view.size() - 1;
    for (qsizetype at = 0; (at = nextCandidate(units, at, last, pairs)) < last; ++at) {
        // In a run of backslashes, only a backslash's own forms start where four or more follow
        // (a quote or "u" stands behind three at most): the run is passed over to its last three.
        if (units[at] == u'\\' && !m_backslashFirst) {
            qsizetype run = at;
            while (run < view.size() && units[run] == u'\\')
                ++run;
            if (run - at > 3) {
                at = run - 4;
                continue;
            }
        }
        qsizetype longest = -1;
        for (const std::uint32_t index : m_byStart[units[at] & 0xFF])
            longest = std::max(longest, matchEnd(view, at, m_patterns[index]));
        if (longest < 0)
            continue;
        if (start >= 0 && at <= end) {
            end = std::max(end, longest);
            continue;
        }
        if (start >= 0) {
            out.append(view.sliced(copied, start - copied)).append(log_mask::kMask);
            copied = end;
        }
        start = at;
        end = longest;
    }
    if (start < 0)
        return text;
    return out.append(view.sliced(copied, start - copied)).append(log_mask::kMask).append(view.sliced(end));
}

namespace {

struct Held {
    QMutex mutex;
    std::map<Holder, Secrets> secrets;
    std::shared_ptr<const Matcher> matcher;
};

Held& heldNow()
{
    static Held held;
    return held;
}

} // namespace

void hold(Holder holder, Secrets secrets)
{
    Held& now = heldNow();
    QMutexLocker lock(&now.mutex);
    Secrets& slot = now.secrets[holder];
    if (slot == secrets)
        return;
    slot = std::move(secrets);
    Secrets all;
    for (const auto& [one, its] : now.secrets) {
        all.values += its.values;
        all.logins += its.logins;
    }
    auto matcher = std::make_shared<const Matcher>(all);
    now.matcher = matcher->isEmpty() ? nullptr : std::move(matcher);
}

std::shared_ptr<const Matcher> held()
{
    Held& now = heldNow();
    QMutexLocker lock(&now.mutex);
    return now.matcher;
}

} // namespace log_secrets
