#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The secrets the tool holds at the moment, for the debug log's writer to mask by their values in
// every line, whichever code writes it: a URL, a command line or a reply may carry one in a shape
// that no rule about where a secret stands foresees. Those that hold a secret (the settings
// record, the administration login, the IoT key holder, the broker profiles) hand down their
// current ones each time those change; platform/ knows none of them.
namespace log_secrets {

struct SecretUnit;

// A value shorter than this, in characters, is not masked by value: a short device password
// would blank every number in the log. The URL rule still masks it where it stands in a URL.
inline constexpr qsizetype kShortest = 6;

// A user and password whose "user:password" may stand base64-encoded in a line (a Basic header).
struct Login {
    QString user;
    QString password;
    bool operator==(const Login&) const = default;
};

struct Secrets {
    QStringList values;
    QList<Login> logins;
    bool operator==(const Secrets&) const = default;
};

// Every value of a set of secrets, in each form a line may carry it: as it is; percent-encoded
// (any character but an ASCII letter or digit as "%" and two hex digits of its UTF-8 bytes, of
// either case; a blank also as "+"); JSON-escaped once or twice (the text of a JSON text carried
// in a JSON string), "\/" and "\u" escapes included; each "'" quoted for a POSIX shell as "'\''";
// and, for each login, the base64 of "user:password". Each character may take any of its forms,
// so a text encoded by any of those writers matches.
class Matcher {
public:
    explicit Matcher(const Secrets& secrets);
    ~Matcher();
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    bool isEmpty() const { return m_patterns.empty(); }
    // The text with each stretch where a value stands, in any of its forms, replaced by
    // log_mask::kMask (overlapping or adjacent ones by one); the text itself when none does.
    QString masked(const QString& text) const;

private:
    using Pattern = std::vector<SecretUnit>;
    qsizetype matchEnd(QStringView text, qsizetype at, const Pattern& pattern) const;

    std::vector<Pattern> m_patterns;
    // The first two code units of every form of every value, a bit each (a pair may share its
    // bit with others), then the values by the low byte of the unit their forms can start with.
    // A line is passed over at one look per unit wherever no pair of them stands.
    std::vector<std::uint64_t> m_pairs;
    std::array<std::vector<std::uint32_t>, 256> m_byStart;
    // Whether a value starts with a backslash: else none starts where four of them follow.
    bool m_backslashFirst = false;
};

// Who hands secrets down. Each holder's set replaces its last one whole.
enum class Holder { SettingRecord, AdminLogin, IotKey, MqttProfiles };

// Thread-safe: the log is written from worker threads too.
void hold(Holder holder, Secrets secrets);
// The matcher of everything held now; null when nothing is.
std::shared_ptr<const Matcher> held();

} // namespace log_secrets
