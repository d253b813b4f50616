#pragma once

#include "entity/json/json_model.h"

#include <QString>

#include <map>
#include <optional>

// The credentials kept in the settings record, never in the clear (platform/credential_protection.h).
enum class Credential {
    DeviceWebUser, // "admin" when missing
    DeviceWebPassword,
    SshPassword, // the device user "root"
    SarnSshPassword, // the Sarn edition's devices
    AdminUser, // "superadmin" when missing
    AdminPassword,
    CloudUser, // v4 cloud login
    CloudPassword,
    CloudBrokerUser, // "KEV_API" when missing
    CloudBrokerPassword,
    IcecastSourcePassword, // the password of the streamback source URL
    MorvanApiUser, // Obel connection preset 2
    MorvanApiPassword,
    KestalApiUser, // Obel connection preset 3
    KestalApiPassword,
};

// The settings record, stored as compact JSON under "hive-setting" in the box "hive-setting".
// Its 22 members come in this order; the protected credentials follow them under their own keys.
struct AppSetting {
    QString tester;
    QString device_ip;
    QString file_local_path;
    QString file_server_path;
    qint64 file_size = 0;
    qint64 file_crc = 0;
    qint64 file_duration = 0;
    double fm_freq = 0.0;
    qint64 fm_duration = 0;
    QString streamback_url;
    qint64 streamback_duration = 0;
    QString print_url;
    qint64 print_font_1 = 16;
    qint64 print_font_2 = 20;
    qint64 print_font_3 = 30;
    QString print_font_4 = QStringLiteral("Arial");
    QString manufactor = QStringLiteral("QUILLA");
    QString model = QStringLiteral("VIREL");
    qint64 server = 0;
    QString serverAddress = QStringLiteral("http://localhost");
    qint64 serverPort = 11883;
    QString iotToken;

    // Strict: JsonTypeError for a missing required key or a value of another kind. A credential
    // that does not decrypt reads as missing (logged by name, with a notice for the window).
    static AppSetting fromJson(const OrderedJson& json);
    // The 22 members, then every credential held, protected. A credential that could not be
    // decrypted is written back as it was read, so a rewrite never loses it. Throws
    // credential_protection::CredentialError when no key is available to protect a changed one.
    OrderedJson toJson() const;

    // The record written the first time: the 19 members that the default record has.
    static AppSetting defaultRecord();
    static OrderedJson defaultJson();

    // The credential as stored, or its missing value.
    QString credential(Credential which) const;
    void setCredential(Credential which, const QString& value);
    // Back to its missing value (the key is no longer written).
    void clearCredential(Credential which);
    bool holdsCredential(Credential which) const;
    // Stored, but it could not be decrypted: it reads as its missing value, and a rewrite keeps
    // its sealed text until setCredential gives it a new value.
    bool credentialUnopened(Credential which) const;
    // The JSON key the credential is stored under.
    static const char* credentialKey(Credential which);

private:
    struct Stored {
        std::optional<QString> plain; // none: stored, but it could not be decrypted
        QString sealed; // the stored text; empty once the value changed
    };
    std::map<Credential, Stored> m_credentials;
};

namespace app_setting {

inline constexpr const char* kBoxName = "hive-setting";
inline constexpr const char* kKey = "hive-setting";

// The stored record; none when nothing is stored. Throws JsonFormatError / JsonTypeError when the
// stored text cannot be read, StoreError when the box is not open.
std::optional<AppSetting> load();
// Replaces the stored record (StoreError, CredentialError).
void save(const AppSetting& setting);
// Stores the default record (19 members, no credential).
void saveDefault();
// How the streamback URL that a source password is taken from came to the record.
enum class SourceUrl {
    Typed, // typed in the settings dialog's current opening
    Stored, // as stored: the dialog's field left as shown, or the record as an older version stored it
    // As stored, with a password typed into "icecast password" in the same opening: the typed
    // one stays the credential, and the URL's password leaves the URL all the same.
    StoredBesideTypedPassword,
};
// A source password in streamback_url moves into its credential, the URL keeping the rest
// without the blanks around it; the settings dialog does this before it saves, and the settings
// holder when it first reads a record an older version stored. False, the record unchanged, when
// the URL reads two ways (see streamback::readsOneWay) or may hold a password but cannot be read
// (see streamback::takePassword, and takeStoredPassword for a stored one). A typed URL is also
// refused when a device could not be given it with the password put back (see
// streamback::usable); a stored one gives up its password anyway, so a typo in the rest of it
// does not keep the password in the clear.
bool takeSourcePassword(AppSetting& setting, SourceUrl url);
// Whether streamback_url may still hold a source password in the clear, in any reading the tool
// has of a URL: the dialog's two, a stored URL's, the log's (which masks all that may be one,
// with "//" or without: "icecast:source:pw@host"), and what an older version left of a password
// cut short. An empty password counts too.
bool mayHoldSourcePassword(QStringView url);
// Whether an older text of the stored record (a frame a later write replaced, or the text a write
// replaces) holds a source password in the clear that the text now (none once removed) does not:
// its streamback URL may hold one (see mayHoldSourcePassword) and the URL now is another. A text
// that is no JSON object holds none. The box "hive-setting" keeps such frames out of its file by
// this rule (Box::keepSecretsOut).
bool dropsSourcePassword(const QString& older, const std::optional<QString>& now);
// Replaces the stored record's streamback_url and source password with the record's, every other
// member kept as stored, for a take-out that changes nothing else (StoreError, CredentialError,
// JsonFormatError when the stored text is no JSON object).
void saveSourceUrl(const AppSetting& setting);

} // namespace app_setting
