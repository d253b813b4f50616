#pragma once

#include "entity/app_setting.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class Box;
struct BoxEvent;

// The one holder of the settings record, on the window thread. It reads the record from the box
// "hive-setting" at first use, storing the default record first when the box holds none (or taking
// out a source password an older version left in the stored record), and again at every change of
// the record in the box: each stored text is decoded, and its credentials decrypted, once. At first
// use it also gives the box its rule for the secrets the record holds in the clear
// (dropsClearSecret in utils/setting_log_secrets.h), so no frame of the file keeps one the record
// no longer holds, after a crash too. It follows whichever box is open now, so a box closed and
// opened again (tests do so per test) is read afresh and nothing of the closed one is kept.
class SettingRecord : public QObject {
    Q_OBJECT
public:
    static SettingRecord& instance();

    // The current record. None while the box is not open and until a readable text was read;
    // after that, an unreadable text keeps the last readable record (and logs). When the default
    // record cannot be stored, it is held unstored.
    const std::optional<AppSetting>& current();
    // The current record unless the latest read failed, for readers that take an unreadable
    // stored text as no record at all; null when there is none. What either returns is replaced
    // at the next store change: copy what a coroutine needs across a wait.
    const AppSetting* readable();

    // Replaces the stored record (throws as app_setting::save does), then copies its device_ip
    // into GlobalVariable::deviceAddress and its streamback_url into currentStreambackUrl. When
    // the replaced record holds a secret in the clear that the new one does not (a token, the
    // password of a login in a URL-like member), the box file is rewritten in one step without it
    // (see dropsClearSecret).
    void save(const AppSetting& record);
    // Copies the current readable record's device_ip and streamback_url now, for a page that
    // reads the stored settings once.
    void copyProcessWide();
    // While `context` lives, every good read makes those copies too, beginning with the current
    // record now: for a page that follows the stored settings. A plain read copies nothing.
    void followProcessWide(QObject* context);

signals:
    // After a change of the stored record was read; the record may be unchanged (an unreadable
    // text, a write undone). Emitted from inside the store's write, as Box::changed is.
    void changed();

private:
    SettingRecord();
    ~SettingRecord() override;
    void attach();
    void read();
    void readGood(AppSetting record);
    void boxChanged(const BoxEvent& event);
    // At the first read of a box: a source password that an older version left in the stored
    // streamback URL moves into its credential as the settings dialog's OK moves it, the rest of
    // the record as stored, and the box file is rewritten without it. Nothing is written when
    // there is none.
    void takeOutOlderSourcePassword();

    QPointer<Box> m_box;
    std::optional<AppSetting> m_record;
    bool m_failed = false;
    bool m_storingDefault = false;
    int m_followers = 0;
};

// The record's JSON text without its credentials and its token, for the log.
QString settingLogText(const AppSetting& setting);
