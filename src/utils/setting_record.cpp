#include "utils/setting_record.h"

#include "platform/debug_log.h"
#include "platform/log_mask.h"
#include "platform/store.h"
#include "utils/global_variable.h"
#include "utils/setting_log_secrets.h"

namespace {

QString settingKey()
{
    return QString::fromLatin1(app_setting::kKey);
}

void copyToProcess(const AppSetting& record)
{
    GlobalVariable::deviceAddress = record.device_ip;
    GlobalVariable::currentStreambackUrl = record.streamback_url;
}

// The log masks the secrets of the record held now, and no longer those of one replaced.
void handDownSecrets(const std::optional<AppSetting>& record)
{
    log_secrets::hold(
        log_secrets::Holder::SettingRecord, record ? settingSecrets(*record) : log_secrets::Secrets());
}

} // namespace

SettingRecord::SettingRecord() = default;
SettingRecord::~SettingRecord() = default;

SettingRecord& SettingRecord::instance()
{
    static SettingRecord holder;
    return holder;
}

const std::optional<AppSetting>& SettingRecord::current()
{
    attach();
    return m_record;
}

const AppSetting* SettingRecord::readable()
{
    attach();
    return m_record && !m_failed ? &*m_record : nullptr;
}

void SettingRecord::save(const AppSetting& record)
{
    attach(); // so the box keeps the secrets of the record this replaces out of its file
    app_setting::save(record);
    handDownSecrets(record);
    copyToProcess(record);
}

void SettingRecord::copyProcessWide()
{
    if (const AppSetting* record = readable())
        copyToProcess(*record);
}

void SettingRecord::followProcessWide(QObject* context)
{
    ++m_followers;
    connect(context, &QObject::destroyed, this, [this] { --m_followers; });
    copyProcessWide();
}

void SettingRecord::attach()
{
    Box* open = nullptr;
    try {
        open = store::box(QString::fromLatin1(app_setting::kBoxName));
    } catch (const StoreError&) {
    }
    if (open && open == m_box)
        return;
    // The box we read is gone (the pointer cleared itself when it was deleted), or another one
    // is open: what we hold belongs to the old one.
    if (m_box)
        disconnect(m_box, nullptr, this, nullptr);
    m_box = open;
    m_record.reset();
    m_failed = false;
    handDownSecrets(m_record);
    if (!open)
        return;
    connect(open, &Box::changed, this, &SettingRecord::boxChanged);
    // Before anything is written: an OK or a take-out that leaves a secret behind rewrites the
    // file in one step, and a secret a crash left in an older frame leaves it now.
    open->keepSecretsOut(dropsClearSecret,
        QStringLiteral("settings: a secret the record no longer holds stays in the box file until its next "
                       "compaction: "));
    read();
    takeOutOlderSourcePassword();
}

void SettingRecord::boxChanged(const BoxEvent& event)
{
    if (m_storingDefault || event.key != settingKey())
        return;
    read();
    emit changed();
}

void SettingRecord::read()
{
    std::optional<QString> text = m_box->get(settingKey());
    if (!text) {
        m_storingDefault = true; // its own change event is read below
        try {
            app_setting::saveDefault();
        } catch (const std::exception& error) {
            debugLog(
                QStringLiteral("settings: default record not stored: ") + QString::fromUtf8(error.what()));
        }
        m_storingDefault = false;
        text = m_box->get(settingKey());
        if (!text)
            return readGood(AppSetting::defaultRecord());
    }
    try {
        readGood(AppSetting::fromJson(decodeJsonObject(text->toUtf8())));
    } catch (const std::exception& error) {
        m_failed = true;
        debugLog(QStringLiteral("settings record unreadable: ") + QString::fromUtf8(error.what()));
    }
}

void SettingRecord::readGood(AppSetting record)
{
    m_record = std::move(record);
    m_failed = false;
    handDownSecrets(m_record);
    if (m_followers > 0)
        copyToProcess(*m_record);
}

void SettingRecord::takeOutOlderSourcePassword()
{
    // Checked first, so a start with nothing to take writes nothing.
    if (!m_record || m_failed || !app_setting::mayHoldSourcePassword(m_record->streamback_url))
        return;
    AppSetting taken = *m_record;
    // It reads two ways, or not at all: left as stored, as the dialog leaves it. Or nothing leaves
    // the URL (an empty password, or the rest an older version left of one cut short): nothing to
    // write.
    if (!app_setting::takeSourcePassword(taken, app_setting::SourceUrl::Stored)
        || taken.streamback_url == m_record->streamback_url)
        return;
    try {
        app_setting::saveSourceUrl(taken); // the box rewrites its file without the older frame
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("settings: the source password stays in the stored streamback URL: ")
            + QString::fromUtf8(error.what()));
    }
}

QString settingLogText(const AppSetting& setting)
{
    // Without its credentials the record has nothing to protect, so writing it cannot fail; the
    // log's rule then leaves out the members that hold a secret (iotToken). Every text is logged
    // masked as a URL: an older record may still hold a password in one, and a device address may
    // be typed with its login. The URL members' queries may hold a token or a signature.
    AppSetting plain = setting;
    for (int which = int(Credential::DeviceWebUser); which <= int(Credential::KestalApiPassword); ++which)
        plain.clearCredential(Credential(which));
    return jsonText(log_mask::withUrlsMasked(log_mask::withoutSecrets(plain.toJson()),
        { "device_ip", "file_server_path", "streamback_url", "print_url", "serverAddress" }));
}
