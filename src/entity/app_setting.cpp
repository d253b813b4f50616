/*
 * Turns the settings record into JSON and back, keeps it in its box, and moves a password found
 * inside the streamback URL into a credential. One field table drives both directions for the
 * plain members; the credentials go beside them through a map that holds the opened and the sealed
 * text of each. load and save wrap fromJson and toJson around the store. takeSourcePassword
 * changes only the record in memory, so its result lasts only once save or saveSourceUrl has run.
 */
#include "entity/app_setting.h"

#include "entity/json/plain_json_text.h"
#include "platform/credential_protection.h"
#include "platform/log_mask.h"
#include "platform/store.h"
#include "platform/streamback_url.h"

using namespace jsonmodel;

namespace {

// Decoding and encoding share this table, so a key added here is both read and written. The
// fallbacks repeat the member initializers in the header; change the two together, or a fresh
// record and a decoded one will differ.
const auto kFields = fields(required("tester", &AppSetting::tester),
    required("device_ip", &AppSetting::device_ip), required("file_local_path", &AppSetting::file_local_path),
    required("file_server_path", &AppSetting::file_server_path),
    required("file_size", &AppSetting::file_size), required("file_crc", &AppSetting::file_crc),
    required("file_duration", &AppSetting::file_duration), required("fm_freq", &AppSetting::fm_freq),
    required("fm_duration", &AppSetting::fm_duration),
    required("streamback_url", &AppSetting::streamback_url),
    required("streamback_duration", &AppSetting::streamback_duration),
    required("print_url", &AppSetting::print_url), orElse("print_font_1", &AppSetting::print_font_1, 16),
    orElse("print_font_2", &AppSetting::print_font_2, 20),
    orElse("print_font_3", &AppSetting::print_font_3, 30),
    orElse("print_font_4", &AppSetting::print_font_4, QStringLiteral("Arial")),
    orElse("manufactor", &AppSetting::manufactor, QStringLiteral("QUILLA")),
    orElse("model", &AppSetting::model, QStringLiteral("VIREL")), orElse("server", &AppSetting::server, 0),
    orElse("serverAddress", &AppSetting::serverAddress, QStringLiteral("http://localhost")),
    orElse("serverPort", &AppSetting::serverPort, 11883),
    orElse("iotToken", &AppSetting::iotToken, QString()));

// Members the default record does not have; they read as their fallbacks.
constexpr const char* kNotInDefault[] = { "print_font_4", "serverPort", "iotToken" };

// Ties a credential to its JSON key and to the text returned when no readable value is held. The
// key is also the name handed to protect and unprotect, so renaming one cuts off the text already
// stored under it.
struct CredentialEntry {
    Credential which;
    const char* key;
    const char* missing;
};

// In the order they are written after the 22 members.
constexpr CredentialEntry kCredentials[] = {
    { Credential::DeviceWebUser, "device_web_user", "admin" },
    { Credential::DeviceWebPassword, "device_web_password", "" },
    { Credential::SshPassword, "ssh_password", "" },
    { Credential::SarnSshPassword, "sarn_ssh_password", "" },
    { Credential::AdminUser, "admin_user", "superadmin" },
    { Credential::AdminPassword, "admin_password", "" },
    { Credential::CloudUser, "cloud_user", "" },
    { Credential::CloudPassword, "cloud_password", "" },
    { Credential::CloudBrokerUser, "cloud_broker_user", "KEV_API" },
    { Credential::CloudBrokerPassword, "cloud_broker_password", "" },
    { Credential::IcecastSourcePassword, "icecast_source_password", "" },
    { Credential::MorvanApiUser, "morvan_api_user", "" },
    { Credential::MorvanApiPassword, "morvan_api_password", "" },
    { Credential::KestalApiUser, "kestal_api_user", "" },
    { Credential::KestalApiPassword, "kestal_api_password", "" },
};

const CredentialEntry& specOf(Credential which)
{
    // A linear search is enough for so short a table, and it leaves the table free to follow the
    // writing order.
    for (const CredentialEntry& entry : kCredentials)
        if (entry.which == which)
            return entry;
    // Every enumerator has a row today. A new one needs its row in the same change, because
    // reaching this point is undefined behaviour.
    Q_UNREACHABLE();
}

} // namespace

AppSetting AppSetting::fromJson(const OrderedJson& json)
{
    AppSetting setting = decodeRecord<AppSetting>(json, kFields);
    for (const CredentialEntry& entry : kCredentials) {
        // A key that is absent leaves no map entry, which is how a missing credential is told from
        // one that did not open.
        const std::optional<QString> sealed = readOr<std::optional<QString>>(json, entry.key, std::nullopt);
        if (!sealed)
            continue;
        const QString name = QString::fromLatin1(entry.key);
        std::optional<QString> plain = credential_protection::unprotect(*sealed, name);
        // A failed decryption does not reject the record. The entry is kept with no plain value
        // but with its sealed text, which toJson needs to write it back.
        if (!plain)
            credential_protection::reportUndecryptable(name, *sealed);
        setting.m_credentials[entry.which] = Stored { std::move(plain), *sealed };
    }
    return setting;
}

OrderedJson AppSetting::toJson() const
{
    OrderedJson out = encodeRecord(*this, kFields);
    for (const CredentialEntry& entry : kCredentials) {
        const auto it = m_credentials.find(entry.which);
        if (it == m_credentials.end())
            continue;
        const Stored& stored = it->second;
        // setCredential empties the sealed text, so a changed value is protected here. An
        // untouched one goes out exactly as it was read, even when it could not be opened.
        const QString sealed = stored.sealed.isEmpty()
            ? credential_protection::protect(*stored.plain, QString::fromLatin1(entry.key))
            : stored.sealed;
        out[entry.key] = sealed.toStdString();
    }
    return out;
}

AppSetting AppSetting::defaultRecord()
{
    // Members not set below keep the initializers of the header, such as serverPort 11883.
    AppSetting setting;
    setting.tester = QStringLiteral("dorvik");
    setting.device_ip = QStringLiteral("192.168.11.102");
    setting.fm_freq = 106.0;
    setting.fm_duration = 600;
    setting.streamback_url = streamback::defaultSourceUrl();
    setting.streamback_duration = 600;
    setting.print_url = QStringLiteral("http://localhost:18080/WebPrintSDK/bixolon-tx403");
    return setting;
}

OrderedJson AppSetting::defaultJson()
{
    // The full record of 22 members is encoded and three keys are taken out, which leaves 19. Only
    // keys with a fallback in kFields may be listed there, or the stored default could not be read
    // again.
    OrderedJson json = encodeRecord(defaultRecord(), kFields);
    for (const char* key : kNotInDefault)
        json.erase(key);
    return json;
}

QString AppSetting::credential(Credential which) const
{
    // An absent entry and an unopened one give the same fallback here; holdsCredential and
    // credentialUnopened tell them apart.
    const auto it = m_credentials.find(which);
    if (it == m_credentials.end() || !it->second.plain)
        return QString::fromLatin1(specOf(which).missing);
    return *it->second.plain;
}

void AppSetting::setCredential(Credential which, const QString& value)
{
    // The lookup creates an entry when there is none. Its plain value is then unset, which differs
    // even from an empty text, so setting "" stores an empty credential instead of clearing it.
    Stored& stored = m_credentials[which];
    if (stored.plain == value && !stored.sealed.isEmpty())
        return; // unchanged: keep the sealed text rather than sealing it again
    stored = Stored { value, QString() };
}

void AppSetting::clearCredential(Credential which)
{
    // The sealed text goes too, so clearing a credential that did not open gives up its stored
    // form at the next save.
    m_credentials.erase(which);
}

bool AppSetting::holdsCredential(Credential which) const
{
    const auto it = m_credentials.find(which);
    return it != m_credentials.end() && it->second.plain.has_value();
}

bool AppSetting::credentialUnopened(Credential which) const
{
    const auto it = m_credentials.find(which);
    return it != m_credentials.end() && !it->second.plain.has_value();
}

const char* AppSetting::credentialKey(Credential which)
{
    return specOf(which).key;
}

namespace app_setting {

std::optional<AppSetting> load()
{
    const std::optional<QString> text
        = store::box(QString::fromLatin1(kBoxName))->get(QString::fromLatin1(kKey));
    if (!text)
        return std::nullopt;
    return AppSetting::fromJson(decodeJsonObject(text->toUtf8()));
}

void save(const AppSetting& setting)
{
    // toJson finishes before put is called, so a credential that cannot be protected throws while
    // the stored text is still untouched.
    store::box(QString::fromLatin1(kBoxName))->put(QString::fromLatin1(kKey), jsonText(setting.toJson()));
}

void saveDefault()
{
    store::box(QString::fromLatin1(kBoxName))
        ->put(QString::fromLatin1(kKey), jsonText(AppSetting::defaultJson()));
}

// The record is written to only after the last check, so every false return leaves both the URL
// and the credential as they were.
bool takeSourcePassword(AppSetting& setting, SourceUrl url)
{
    // A URL whose password could be read two ways is refused before anything is taken from it.
    if (!streamback::readsOneWay(setting.streamback_url))
        return false;
    // Typed and stored URLs are taken apart by different readers, so the caller has to say
    // truthfully where the URL came from.
    const streamback::TypedUrl typed = url == SourceUrl::Typed
        ? streamback::takePassword(setting.streamback_url)
        : streamback::takeStoredPassword(setting.streamback_url);
    if (!typed.readable)
        return false;
    // A URL without a password leaves the credential alone: with "old" held, a URL carrying "new"
    // replaces it, and one carrying none keeps "old".
    const bool keepsCredential = typed.password.isEmpty() || url == SourceUrl::StoredBesideTypedPassword;
    // Saved only where a device can be given it: the password it will be given put back in and
    // read again gives the same host, port and password.
    const QString password
        = keepsCredential ? setting.credential(Credential::IcecastSourcePassword) : typed.password;
    // A typed URL is checked in either case, a stored one only when it held no password. A stored
    // URL that did hold one skips the check, so that its password leaves the URL whatever else is
    // wrong with it.
    if ((url == SourceUrl::Typed || typed.password.isEmpty()) && !streamback::usable(typed.url, password))
        return false;
    setting.streamback_url = typed.url;
    if (!keepsCredential)
        setting.setCredential(Credential::IcecastSourcePassword, typed.password);
    return true;
}

bool mayHoldSourcePassword(QStringView url)
{
    // The log's reading masks from the first ":" after the scheme to the last "@", or from the
    // first "@" where a password cut short left its rest after the user name: every password
    // that another reading finds lies inside what it masks.
    return log_mask::maskedUrl(url, false) != url;
}

bool dropsSourcePassword(const QString& older, const std::optional<QString>& now)
{
    // Most older records hold no password anywhere: they are not decoded, so that a start looks
    // through the stale frames of the box at little cost. An "@" is in every URL that may hold one.
    if (!anyPlainJsonText(
            older, [](QStringView text, bool) { return text.contains(u'@') && mayHoldSourcePassword(text); }))
        return false;
    // Only the streamback URL counts from here on; the scan above may have matched some other text
    // of the record. When the text now is gone or has no such member, the comparison finds a
    // difference, so the password counts as dropped.
    const std::optional<QString> url = textMember(older, "streamback_url");
    return url && mayHoldSourcePassword(*url) && (!now || textMember(*now, "streamback_url") != url);
}

void saveSourceUrl(const AppSetting& setting)
{
    Box* box = store::box(QString::fromLatin1(kBoxName));
    OrderedJson stored = decodeJsonObject(box->get(QString::fromLatin1(kKey)).value_or(QString()).toUtf8());
    // The whole record is encoded, though only two of its keys are used, and this happens before
    // the put: a failure here leaves the box unchanged.
    const OrderedJson json = setting.toJson();
    const char* credential = AppSetting::credentialKey(Credential::IcecastSourcePassword);
    stored["streamback_url"] = json["streamback_url"];
    // A credential the record no longer holds must be erased, or the old sealed password would
    // stay beside the new URL.
    if (json.contains(credential))
        stored[credential] = json[credential];
    else
        stored.erase(credential);
    box->put(QString::fromLatin1(kKey), jsonText(stored));
}

} // namespace app_setting
