// The settings record's holder: the default stored once, one read per store change, the changed
// signal, an unreadable text after a good one, the process-wide copies, the store opened afresh
// between tests, an older record's source password taken out of its URL and the box file, and
// every secret the record held in the clear kept out of the box file's older frames.

#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "platform/credential_protection.h"
#include "platform/debug_log.h"
#include "platform/store.h"
#include "platform/store_frame.h"
#include "platform/streamback_url.h"
#include "utils/global_variable.h"
#include "utils/setting_log_secrets.h"
#include "utils/setting_record.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

Box* settingBox()
{
    return store::box(QStringLiteral("hive-setting"));
}

QByteArray fileBytes()
{
    QFile file(settingBox()->dataPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A compaction leaves the same bytes in a new file.
ino_t fileInode()
{
    struct stat st { };
    return ::stat(QFile::encodeName(settingBox()->dataPath()).constData(), &st) == 0 ? st.st_ino : 0;
}

std::optional<QString> storedText()
{
    return settingBox()->get(QStringLiteral("hive-setting"));
}

void putText(const QString& text)
{
    settingBox()->put(QStringLiteral("hive-setting"), text);
}

AppSetting recordWithTester(const QString& tester)
{
    AppSetting record = AppSetting::defaultRecord();
    record.tester = tester;
    return record;
}

SettingRecord& holder()
{
    return SettingRecord::instance();
}

std::optional<Credential> credentialNamed(const QString& key)
{
    for (int which = int(Credential::DeviceWebUser); which <= int(Credential::KestalApiPassword); ++which)
        if (key == QLatin1String(AppSetting::credentialKey(Credential(which))))
            return Credential(which);
    return std::nullopt;
}

// The record with one member set by its JSON key; a credential by its key, sealed.
AppSetting withMember(AppSetting record, const QString& member, const QString& value)
{
    if (const std::optional<Credential> which = credentialNamed(member)) {
        record.setCredential(*which, value);
        return record;
    }
    OrderedJson json = record.toJson();
    json[member.toStdString()] = value.toStdString();
    return AppSetting::fromJson(json);
}

QString memberOf(const AppSetting& record, const QString& member)
{
    if (const std::optional<Credential> which = credentialNamed(member))
        return record.credential(*which);
    return QString::fromStdString(record.toJson()[member.toStdString()].get<std::string>());
}

// A secret as it is and JSON-escaped, as a frame of the box file may hold it.
QStringList storedForms(const QString& secret)
{
    return { secret, jsonText(OrderedJson(secret.toStdString())).chopped(1).sliced(1) };
}

} // namespace

class TestSettingRecord : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_store = std::make_unique<TestStore>();
        GlobalVariable::deviceAddress.clear();
        GlobalVariable::currentStreambackUrl.clear();
    }
    void cleanup()
    {
        store::testing::clearWriteFailure();
        m_store.reset();
        m_home.reset();
    }

    void firstUseStoresTheDefaultOnce()
    {
        QSignalSpy writes(settingBox(), &Box::changed);
        QVERIFY(!storedText());
        QCOMPARE(holder().current()->tester, QStringLiteral("dorvik"));
        QCOMPARE(storedText(), jsonText(AppSetting::defaultJson()));
        QVERIFY(holder().readable());
        holder().current();
        holder().readable();
        QCOMPARE(writes.size(), 1);
    }

    void aStoredRecordIsReadNotReplaced()
    {
        app_setting::save(recordWithTester(QStringLiteral("kept")));
        const std::optional<QString> before = storedText();
        QCOMPARE(holder().current()->tester, QStringLiteral("kept"));
        QCOMPARE(storedText(), before);
    }

    void decryptsOncePerStoreChange()
    {
        AppSetting record = AppSetting::defaultRecord();
        record.setCredential(Credential::DeviceWebPassword, QStringLiteral("p"));
        app_setting::save(record);
        QCOMPARE(holder().current()->credential(Credential::DeviceWebPassword), QStringLiteral("p"));

        // Without its key the stored password no longer opens: only a new read would notice.
        QVERIFY(QFile::remove(credential_protection::keyFilePath()));
        for (int use = 0; use < 3; ++use)
            QCOMPARE(GlobalVariable::deviceBasicCredential(),
                QString::fromLatin1(QByteArray("admin:p").toBase64()));

        // Rewritten with the password sealed as it was read: the change is read, and the
        // password now reads as missing.
        QSignalSpy changed(&holder(), &SettingRecord::changed);
        AppSetting again = *holder().current();
        again.tester = QStringLiteral("again");
        app_setting::save(again);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(holder().current()->tester, QStringLiteral("again"));
        QVERIFY(!holder().current()->holdsCredential(Credential::DeviceWebPassword));
        QCOMPARE(
            GlobalVariable::deviceBasicCredential(), QString::fromLatin1(QByteArray("admin:").toBase64()));
    }

    void changedFollowsTheRecordKeyOnly()
    {
        holder().current();
        QSignalSpy changed(&holder(), &SettingRecord::changed);
        app_setting::save(recordWithTester(QStringLiteral("one")));
        // Emitted inside the write: a listener sees the new record at once.
        QCOMPARE(changed.size(), 1);
        settingBox()->put(QStringLiteral("another key"), QStringLiteral("x"));
        QCOMPARE(changed.size(), 1);

        // A change nobody listened to is still what the next reader gets.
        changed.clear();
        app_setting::save(recordWithTester(QStringLiteral("two")));
        QCOMPARE(holder().current()->tester, QStringLiteral("two"));
    }

    void unreadableTextKeepsTheLastGoodRecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << QStringLiteral("{");
        QTest::newRow("not an object") << QStringLiteral("[]");
        QTest::newRow("a member of another kind") << QStringLiteral("{\"tester\":1}");
        QTest::newRow("a required member missing") << QStringLiteral("{\"tester\":\"t\"}");
    }
    void unreadableTextKeepsTheLastGoodRecord()
    {
        QFETCH(QString, text);
        app_setting::save(recordWithTester(QStringLiteral("good")));
        QCOMPARE(holder().current()->tester, QStringLiteral("good"));

        DebugLogCapture log;
        QSignalSpy changed(&holder(), &SettingRecord::changed);
        putText(text);
        QCOMPARE(changed.size(), 1);
        QVERIFY(log.anyStartsWith(QStringLiteral("settings record unreadable: ")));
        QCOMPARE(holder().current()->tester, QStringLiteral("good"));
        QVERIFY(!holder().readable());
        QCOMPARE(storedText(), text); // left for the technician to put right, not replaced

        app_setting::save(recordWithTester(QStringLiteral("mended")));
        QCOMPARE(holder().readable()->tester, QStringLiteral("mended"));
    }

    void unreadableFromTheStartGivesNone()
    {
        putText(QStringLiteral("{"));
        DebugLogCapture log;
        QVERIFY(!holder().current());
        QVERIFY(!holder().readable());
        QVERIFY(log.anyStartsWith(QStringLiteral("settings record unreadable: ")));
        QCOMPARE(storedText(), QStringLiteral("{"));
    }

    void defaultThatCannotBeStoredIsHeldUnstored()
    {
        DebugLogCapture log;
        store::testing::failWrite(1);
        QCOMPARE(holder().readable()->print_url, AppSetting::defaultRecord().print_url);
        QVERIFY(!storedText());
        QVERIFY(log.anyStartsWith(QStringLiteral("settings: default record not stored: ")));
    }

    void saveCopiesTheProcessWideValues()
    {
        AppSetting record = recordWithTester(QStringLiteral("t"));
        record.device_ip = QStringLiteral("https://10.0.0.7");
        record.streamback_url = QStringLiteral("icecast://source@s.example:1724/x");
        holder().save(record);
        QCOMPARE(holder().current()->device_ip, record.device_ip);
        QCOMPARE(GlobalVariable::deviceAddress, record.device_ip);
        QCOMPARE(GlobalVariable::currentStreambackUrl, record.streamback_url);
    }

    void followersGetTheCopiesAtEveryGoodRead()
    {
        const auto storeAt = [](const QString& address) {
            AppSetting record = AppSetting::defaultRecord();
            record.device_ip = address;
            record.streamback_url = address + QStringLiteral("/stream");
            app_setting::save(record);
        };
        storeAt(QStringLiteral("https://10.0.0.1"));
        QVERIFY(holder().current());
        QCOMPARE(GlobalVariable::deviceAddress, QString()); // a plain read copies nothing
        {
            QObject page;
            holder().followProcessWide(&page);
            QCOMPARE(GlobalVariable::deviceAddress, QStringLiteral("https://10.0.0.1"));
            storeAt(QStringLiteral("https://10.0.0.2"));
            QCOMPARE(GlobalVariable::deviceAddress, QStringLiteral("https://10.0.0.2"));
            QCOMPARE(GlobalVariable::currentStreambackUrl, QStringLiteral("https://10.0.0.2/stream"));
            putText(QStringLiteral("{")); // unreadable: the copies stay
            QCOMPARE(GlobalVariable::deviceAddress, QStringLiteral("https://10.0.0.2"));
        }
        storeAt(QStringLiteral("https://10.0.0.3")); // nobody follows any more
        QCOMPARE(GlobalVariable::deviceAddress, QStringLiteral("https://10.0.0.2"));
    }

    void failedSaveThrowsAndChangesNothing()
    {
        const AppSetting before = *holder().current();
        GlobalVariable::deviceAddress = QStringLiteral("as set");
        AppSetting record = before;
        record.device_ip = QStringLiteral("https://10.0.0.8");
        store::testing::failWrite(1);
        QVERIFY_THROWS_EXCEPTION(StoreError, holder().save(record));
        QCOMPARE(holder().current()->device_ip, before.device_ip); // the undone write was read too
        QCOMPARE(GlobalVariable::deviceAddress, QStringLiteral("as set"));
    }

    void closedBoxGivesNone()
    {
        app_setting::save(recordWithTester(QStringLiteral("open")));
        QVERIFY(holder().current());
        store::closeBox(QStringLiteral("hive-setting"));
        QVERIFY(!holder().current());
        QVERIFY(!holder().readable());
        QCOMPARE(
            GlobalVariable::deviceBasicCredential(), QString::fromLatin1(QByteArray("admin:").toBase64()));

        // Opened again: read afresh, and its changes followed again.
        store::openBox(QStringLiteral("hive-setting"));
        QCOMPARE(holder().current()->tester, QStringLiteral("open"));
        QSignalSpy changed(&holder(), &SettingRecord::changed);
        app_setting::save(recordWithTester(QStringLiteral("reopened")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(holder().current()->tester, QStringLiteral("reopened"));
    }

    void storeOpenedAfreshIsReadAfresh()
    {
        AppSetting first = recordWithTester(QStringLiteral("first home"));
        first.setCredential(Credential::SshPassword, QStringLiteral("first"));
        app_setting::save(first);
        QCOMPARE(holder().current()->tester, QStringLiteral("first home"));

        // As the next test's init does: another HOME, its boxes opened, a record written there
        // before anybody asks the holder.
        m_store.reset();
        m_home = std::make_unique<TestHome>();
        m_store = std::make_unique<TestStore>();
        app_setting::save(recordWithTester(QStringLiteral("second home")));
        QCOMPARE(holder().current()->tester, QStringLiteral("second home"));
        QVERIFY(!holder().current()->holdsCredential(Credential::SshPassword));
        QSignalSpy changed(&holder(), &SettingRecord::changed);
        app_setting::save(recordWithTester(QStringLiteral("changed there")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(holder().current()->tester, QStringLiteral("changed there"));

        // And an empty one gets the default.
        m_store.reset();
        m_home = std::make_unique<TestHome>();
        m_store = std::make_unique<TestStore>();
        QCOMPARE(holder().current()->tester, QStringLiteral("dorvik"));
        QCOMPARE(storedText(), jsonText(AppSetting::defaultJson()));
    }

    // A record an older version stored, its source password still in the streamback URL, as the
    // box holds it when the holder first reads it (at start-up, the home bloc's start): a URL
    // that reads one way gives up its password to the credential, even where no device could be
    // given the rest, and nothing else of the record changes; the file then holds the password
    // in no form, and the log neither. Any other URL is left as stored and nothing is written.
    void olderSourcePasswordIsTakenOutAtFirstRead_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("held"); // the source password held before, if any
        QTest::addColumn<QString>("url"); // the URL after; empty: left as stored
        QTest::addColumn<QString>("password"); // its password, now the credential
        const auto taken = [](const char* name, const char* older, const char* url, const char* password,
                               const char* held = "") {
            QTest::newRow(name) << QString::fromUtf8(older) << QString::fromUtf8(held)
                                << QString::fromUtf8(url) << QString::fromUtf8(password);
        };
        const auto kept = [](const char* name, const char* older) {
            QTest::newRow(name) << QString::fromUtf8(older) << QString() << QString() << QString();
        };
        taken("address and port", "icecast://source:Cl34rPw@10.0.0.5:8000/live",
            "icecast://source@10.0.0.5:8000/live", "Cl34rPw");
        taken("no device could be given it", "icecast://source:Pw77q@host:17a4/live",
            "icecast://source@host:17a4/live", "Pw77q");
        taken("blank after", "icecast://source:oldQ7pw@h.lan:1724/m ", "icecast://source@h.lan:1724/m",
            "oldQ7pw");
        taken("the URL's over the one held", "icecast://source:Cl34rPw@10.0.0.5:8000/live",
            "icecast://source@10.0.0.5:8000/live", "Cl34rPw", "credZpw");
        taken("escaped and quoted", "icecast://source:Qu\"o\\te%2F7@h.lan:1724/m",
            "icecast://source@h.lan:1724/m", "Qu\"o\\te/7");
        kept("reads two ways", "icecast://source:2024/Zq9w@h.lan:1724/m");
        kept("cannot be read", "icecast://source:a/b@stream example:1724/live");
        kept("port typo, an @ after it", "icecast://source:Pw77q@host:17a4/live@12 8k");
        kept("no password", "icecast://source@10.0.0.5:8000/live");
        kept("no password, no device could be given it", " icecast://source@host:17a4/live ");
    }
    void olderSourcePasswordIsTakenOutAtFirstRead()
    {
        QFETCH(QString, older);
        QFETCH(QString, held);
        QFETCH(QString, url);
        QFETCH(QString, password);
        // The shape of an older record: the default's 19 members, and another credential.
        AppSetting sealed = AppSetting::defaultRecord();
        sealed.setCredential(Credential::SshPassword, QStringLiteral("root-pw"));
        if (!held.isEmpty())
            sealed.setCredential(Credential::IcecastSourcePassword, held);
        OrderedJson json = AppSetting::defaultJson();
        json["streamback_url"] = older.toStdString();
        const OrderedJson credentials = sealed.toJson();
        for (Credential which : { Credential::SshPassword, Credential::IcecastSourcePassword })
            if (const char* key = AppSetting::credentialKey(which); credentials.contains(key))
                json[key] = credentials[key];
        putText(jsonText(json));
        const QByteArray before = fileBytes();
        const ino_t inode = fileInode();

        DebugLogCapture log;
        QSignalSpy writes(settingBox(), &Box::changed);
        const AppSetting read = *holder().current();
        if (url.isEmpty()) {
            QCOMPARE(read.streamback_url, older);
            QCOMPARE(writes.size(), 0);
            QCOMPARE(fileBytes(), before);
            QCOMPARE(fileInode(), inode);
            return;
        }
        QCOMPARE(read.streamback_url, url);
        QCOMPARE(read.credential(Credential::IcecastSourcePassword), password);
        QCOMPARE(read.credential(Credential::SshPassword), QStringLiteral("root-pw"));
        OrderedJson after = decodeJsonObject(storedText()->toUtf8());
        QCOMPARE(QString::fromStdString(after["streamback_url"].get<std::string>()), url);
        // Every other member as stored, in its place.
        for (OrderedJson* record : { &json, &after }) {
            record->erase("streamback_url");
            record->erase(AppSetting::credentialKey(Credential::IcecastSourcePassword));
        }
        QCOMPARE(jsonText(after), jsonText(json));

        // As it stood in the URL and as it reads, each also JSON-escaped.
        const QString trimmed = older.trimmed();
        const qsizetype from = trimmed.indexOf(QLatin1Char(':'), 8) + 1;
        const QByteArray file = fileBytes();
        for (const QString& form :
            { trimmed.sliced(from, trimmed.lastIndexOf(QLatin1Char('@')) - from), password }) {
            const QString escaped = jsonText(OrderedJson(form.toStdString())).chopped(1).sliced(1);
            for (const QString& text : { form, escaped }) {
                QVERIFY2(!file.contains(text.toUtf8()), qPrintable(text));
                QVERIFY2(!log.anyContains(text), qPrintable(text));
            }
        }
        // Taken once: the next first read finds nothing to take.
        store::closeBox(QStringLiteral("hive-setting"));
        store::openBox(QStringLiteral("hive-setting"));
        QCOMPARE(holder().current()->streamback_url, url);
        QCOMPARE(fileBytes(), file);
    }

    // The take-out's write fails (its rewrite of the file, then the append in its place): the
    // record stays as stored and its password in it, and the log says so without it. Its rewrite
    // alone fails: the take-out is appended and stands, the log says the password stays in the
    // file until the next compaction. Either way the next start takes it out of the file.
    void olderSourcePasswordThatCannotBeTakenOut_data()
    {
        QTest::addColumn<int>("failingWrites"); // from the next one on
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("line");
        QTest::newRow("write") << 2 << QStringLiteral("icecast://source:Cl34rPw@10.0.0.5:8000/live")
                               << QStringLiteral(
                                      "settings: the source password stays in the stored streamback URL: ");
        QTest::newRow("rewrite") << 1 << QStringLiteral("icecast://source@10.0.0.5:8000/live")
                                 << QStringLiteral("settings: a secret the record no longer holds stays in "
                                                   "the box file until its next compaction: ");
    }
    void olderSourcePasswordThatCannotBeTakenOut()
    {
        QFETCH(int, failingWrites);
        QFETCH(QString, url);
        QFETCH(QString, line);
        AppSetting older = AppSetting::defaultRecord();
        older.streamback_url = QStringLiteral("icecast://source:Cl34rPw@10.0.0.5:8000/live");
        app_setting::save(older);

        DebugLogCapture log;
        store::testing::failWrite(1, 0, failingWrites);
        QCOMPARE(holder().current()->streamback_url, url);
        QVERIFY(log.anyStartsWith(line));
        QVERIFY(!log.anyContains(QStringLiteral("Cl34rPw")));
        QVERIFY(fileBytes().contains("Cl34rPw"));

        store::closeBox(QStringLiteral("hive-setting"));
        store::openBox(QStringLiteral("hive-setting"));
        QCOMPARE(holder().current()->streamback_url, QStringLiteral("icecast://source@10.0.0.5:8000/live"));
        QVERIFY(!fileBytes().contains("Cl34rPw"));
    }

    // The state a crash between a write and its compaction left (an older version killed during
    // its start-up take-out or after OK, or a rewrite that failed): an older frame of the record
    // holds a secret in the clear, a source password in any reading of its URL, the token, or the
    // password of a login in another URL-like member, and the latest record no longer holds it.
    // The first read mends it: the record is read as stored, and no frame keeps the secret, as it
    // is or JSON-escaped. A compaction file left beside (a crash during a rewrite) changes nothing
    // of that. Where every older frame holds only what the record holds, nothing is written.
    void passwordLeftByACrashLeavesAtFirstRead_data()
    {
        QTest::addColumn<QString>("member"); // the member that changed
        QTest::addColumn<QString>("older"); // its text in the older frame
        QTest::addColumn<QString>("url"); // its text in the latest record
        QTest::addColumn<QString>("beside"); // a compaction file beside: "", "whole" or "cut"
        QTest::addColumn<QString>("left"); // the older secret; empty: nothing to do
        QTest::addColumn<bool>("atEscaped"); // the older frame writes "@" as "\u0040", as JSON may
        const auto memberRow = [](const char* name, const char* member, const char* older, const char* url,
                                   const char* left, const char* beside = "", bool escaped = false) {
            QTest::newRow(name) << QString::fromUtf8(member) << QString::fromUtf8(older)
                                << QString::fromUtf8(url) << QString::fromUtf8(beside)
                                << QString::fromUtf8(left) << escaped;
        };
        const auto row = [&memberRow](const char* name, const char* older, const char* url, const char* left,
                             const char* beside = "", bool escaped = false) {
            memberRow(name, "streamback_url", older, url, left, beside, escaped);
        };
        row("taken out, killed before the compaction", "icecast://source:Cl34rPw@10.0.0.5:8000/live",
            "icecast://source@10.0.0.5:8000/live", "Cl34rPw");
        row("reads two ways, another URL saved", "icecast://source:2024/TwoWayQ7@h.lan:1724/m",
            "icecast://source@10.0.0.6:8000/live", "2024/TwoWayQ7");
        row("no //, another URL saved", "icecast:source:NoSlashPw6@h.lan:1724/m",
            "icecast://source@10.0.0.6:8000/live", "NoSlashPw6");
        row("quoted and escaped", "icecast://source:Qu\"o\\te%2F7@h.lan:1724/m",
            "icecast://source@h.lan:1724/m", "Qu\"o\\te%2F7");
        row("@ escaped", "icecast://source:Esc9pw@h.lan:1724/m", "icecast://source@h.lan:1724/m", "Esc9pw",
            "", true);
        row("a whole compaction file beside", "icecast://source:Cl34rPw@10.0.0.5:8000/live",
            "icecast://source@10.0.0.5:8000/live", "Cl34rPw", "whole");
        row("a cut compaction file beside", "icecast://source:Cl34rPw@10.0.0.5:8000/live",
            "icecast://source@10.0.0.5:8000/live", "Cl34rPw", "cut");
        row("no password in any frame", "icecast://source@10.0.0.5:8000/live",
            "icecast://source@10.0.0.6:8000/live", "");
        row("the record still holds it", "icecast://source:2024/TwoWayQ7@h.lan:1724/m",
            "icecast://source:2024/TwoWayQ7@h.lan:1724/m", "");
        memberRow("token changed", "iotToken", "tok-Old7f3a", "tok-New9c1b", "tok-Old7f3a");
        memberRow("token cleared", "iotToken", "tok-Old7f3a", "", "tok-Old7f3a");
        memberRow("token cleared, a whole compaction file beside", "iotToken", "tok-Old7f3a", "",
            "tok-Old7f3a", "whole");
        memberRow("token quoted and escaped", "iotToken", "tok\"Ol\\d7", "", "tok\"Ol\\d7");
        memberRow("short token cleared", "iotToken", "Zq9", "", "Zq9");
        memberRow(
            "device IP login removed", "device_ip", "admin:DevPw42x@127.0.0.1", "127.0.0.1", "DevPw42x");
        memberRow("print URL login removed", "print_url", "http://u:PrintPw5@127.0.0.1:18080/WebPrintSDK/x",
            "http://127.0.0.1:18080/WebPrintSDK/x", "PrintPw5");
        memberRow("Address login removed, @ escaped", "serverAddress", "http://u:SrvPw66q@127.0.0.1",
            "http://127.0.0.1", "SrvPw66q", "", true);
        memberRow("the record still holds the token", "iotToken", "tok-Old7f3a", "tok-Old7f3a", "");
        memberRow("a user name alone removed", "device_ip", "http://admin@127.0.0.1", "http://127.0.0.1", "");
    }
    void passwordLeftByACrashLeavesAtFirstRead()
    {
        QFETCH(QString, member);
        QFETCH(QString, older);
        QFETCH(QString, url);
        QFETCH(QString, beside);
        QFETCH(QString, left);
        QFETCH(bool, atEscaped);
        // Written through the box alone, before the holder reads it, as the crash left the file.
        AppSetting record = withMember(recordWithTester(QStringLiteral("before")), member, older);
        QString olderText = jsonText(record.toJson());
        if (atEscaped)
            olderText.replace(QLatin1Char('@'), QStringLiteral("\\u0040"));
        putText(olderText);
        record.tester = QStringLiteral("after");
        record = withMember(record, member, url);
        const QString latest = jsonText(record.toJson());
        putText(latest);
        const QString compaction = settingBox()->dataPath().chopped(int(qstrlen(Box::kDataExtension)))
            + QLatin1String(Box::kCompactionExtension);
        if (!beside.isEmpty()) {
            store::closeBox(QStringLiteral("hive-setting"));
            QByteArray frames;
            const QString key = QStringLiteral("hive-setting");
            const QStringView value(latest);
            QVERIFY(store_frame::appendFrame(frames, key, &value));
            if (beside == QLatin1String("cut"))
                frames.chop(7);
            QFile file(compaction);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(frames), frames.size());
            file.close();
            store::openBox(QStringLiteral("hive-setting"));
        }
        const QByteArray before = fileBytes();
        const ino_t inode = fileInode();

        DebugLogCapture log;
        QCOMPARE(holder().current()->tester, QStringLiteral("after"));
        QCOMPARE(memberOf(*holder().current(), member), url);
        QCOMPARE(storedText(), latest);
        QVERIFY(!QFile::exists(compaction));
        if (left.isEmpty()) {
            QCOMPARE(fileBytes(), before);
            QCOMPARE(fileInode(), inode);
            return;
        }
        for (const QString& form : storedForms(left)) {
            QVERIFY2(!fileBytes().contains(form.toUtf8()), qPrintable(form));
            QVERIFY2(!log.anyContains(form), qPrintable(form));
        }
        // Mended once: the next first read finds nothing to do.
        const QByteArray mended = fileBytes();
        store::closeBox(QStringLiteral("hive-setting"));
        store::openBox(QStringLiteral("hive-setting"));
        QCOMPARE(memberOf(*holder().current(), member), url);
        QCOMPARE(fileBytes(), mended);
    }

    // Saving a record whose URL no longer holds the password that the stored one held rewrites the
    // box file: no frame of it keeps the password. A failed rewrite leaves the save standing.
    void saveCompactsAwayAReplacedSourcePassword()
    {
        holder().current();
        AppSetting older = AppSetting::defaultRecord();
        older.streamback_url = QStringLiteral("icecast://source:Cl34rPw@10.0.0.5:8000/live");
        app_setting::save(older); // read as a change, not at the first read: still in it
        QCOMPARE(holder().current()->streamback_url, older.streamback_url);

        AppSetting taken = *holder().current();
        QVERIFY(app_setting::takeSourcePassword(taken, app_setting::SourceUrl::Stored));
        DebugLogCapture log;
        store::testing::failWrite(1);
        holder().save(taken);
        QCOMPARE(
            holder().current()->credential(Credential::IcecastSourcePassword), QStringLiteral("Cl34rPw"));
        QVERIFY(log.anyStartsWith(QStringLiteral("settings: a secret the record no longer holds stays in the "
                                                 "box file until its next compaction: ")));
        QVERIFY(!log.anyContains(QStringLiteral("Cl34rPw")));
        QVERIFY(fileBytes().contains("Cl34rPw"));

        app_setting::save(older);
        holder().save(taken);
        QVERIFY(!fileBytes().contains("Cl34rPw"));
        // With no password to leave, a save appends its frame as any write does.
        const qsizetype size = fileBytes().size();
        holder().save(taken);
        QVERIFY(fileBytes().size() > size);
    }

    // A save that drops a secret the record held in the clear (the token, the password of a login
    // in a URL-like member) rewrites the box file: right after it, and after the next start, no
    // frame holds the secret, as it is or JSON-escaped, and the log neither. A save that drops
    // none (a user name, a sealed credential, the secret kept) is appended as any write.
    void saveThatDropsAClearSecretRewritesTheFile_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("secrets"); // the older ones; none: appended
        const auto row = [](const char* name, const char* member, const char* before, const char* after,
                             QStringList secrets = {}) {
            QTest::newRow(name) << QString::fromUtf8(member) << QString::fromUtf8(before)
                                << QString::fromUtf8(after) << secrets;
        };
        row("token changed", "iotToken", "tok-Old7f3a", "tok-New9c1b", { "tok-Old7f3a" });
        row("token cleared", "iotToken", "tok-Old7f3a", "", { "tok-Old7f3a" });
        row("token quoted and escaped", "iotToken", "tok\"Ol\\d7", "", { "tok\"Ol\\d7" });
        row("device IP login removed", "device_ip", "http://admin:DevPw42x@127.0.0.1", "http://127.0.0.1",
            { "DevPw42x" });
        row("device IP login without //", "device_ip", "admin:DevPw42x@127.0.0.1", "127.0.0.1",
            { "DevPw42x" });
        row("device IP password changed", "device_ip", "http://admin:DevPw42x@127.0.0.1",
            "http://admin:NewPw77@127.0.0.1", { "DevPw42x" });
        row("print URL login removed", "print_url", "http://u:PrintPw5@127.0.0.1:18080/WebPrintSDK/x",
            "http://127.0.0.1:18080/WebPrintSDK/x", { "PrintPw5" });
        row("Address login removed", "serverAddress", "http://u:SrvPw66q@127.0.0.1", "http://127.0.0.1",
            { "SrvPw66q" });
        row("Address login escaped", "serverAddress", "http://u:Srv%40Pw9@127.0.0.1", "http://127.0.0.1",
            { "Srv%40Pw9", "Srv@Pw9" });
        row("a password only the tool's reading finds", "device_ip", "http://admin:a/b7Pw@127.0.0.1",
            "http://127.0.0.1", { "a/b7Pw" });
        row("file server login removed", "file_server_path", "ftp://u:FilePw8k@127.0.0.1/a.mp3",
            "ftp://127.0.0.1/a.mp3", { "FilePw8k" });
        row("token kept", "iotToken", "tok-Old7f3a", "tok-Old7f3a");
        row("device IP login kept", "device_ip", "http://admin:DevPw42x@127.0.0.1",
            "http://admin:DevPw42x@127.0.0.1");
        row("a user name alone removed", "device_ip", "http://admin@127.0.0.1", "http://127.0.0.1");
        row("a sealed credential changed", "device_web_password", "Cred1pwX", "Cred2pwY");
    }
    void saveThatDropsAClearSecretRewritesTheFile()
    {
        QFETCH(QString, member);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, secrets);
        holder().current();
        holder().save(withMember(recordWithTester(QStringLiteral("before")), member, before));
        const QByteArray saved = fileBytes();
        const ino_t inode = fileInode();

        DebugLogCapture log;
        holder().save(withMember(recordWithTester(QStringLiteral("after")), member, after));
        QCOMPARE(memberOf(*holder().current(), member), after);
        if (secrets.isEmpty()) {
            QVERIFY(fileBytes().startsWith(saved));
            QVERIFY(fileBytes().size() > saved.size());
            QCOMPARE(fileInode(), inode);
            return;
        }
        const auto holdsNone = [&] {
            const QByteArray bytes = fileBytes();
            for (const QString& secret : secrets)
                for (const QString& form : storedForms(secret)) {
                    QVERIFY2(!bytes.contains(form.toUtf8()), qPrintable(form));
                    QVERIFY2(!log.anyContains(form), qPrintable(form));
                }
        };
        holdsNone();
        if (QTest::currentTestFailed())
            return;
        const QByteArray rewritten = fileBytes();
        store::closeBox(QStringLiteral("hive-setting"));
        store::openBox(QStringLiteral("hive-setting"));
        QCOMPARE(memberOf(*holder().current(), member), after);
        holdsNone();
        QCOMPARE(fileBytes(), rewritten);
    }

    // The box's rule and the log's list of held secrets are one: whatever the log masks of a text
    // member of the record, a save that drops it is flagged, and nothing else of the members is.
    // The credentials are sealed in the file: their change is not flagged.
    void ruleFlagsWhatTheLogHolds()
    {
        const AppSetting base = recordWithTester(QStringLiteral("t"));
        const OrderedJson members = base.toJson();
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (!it->is_string())
                continue;
            const QString member = QString::fromStdString(it.key());
            for (const QString& value : { QStringLiteral("Sx7-") + member,
                     QStringLiteral("http://u:Sx7-%1@127.0.0.1").arg(member) }) {
                const AppSetting holding = withMember(base, member, value);
                const QStringList masked = settingSecrets(holding).values;
                const QStringList maskedAfter = settingSecrets(base).values;
                const bool held = std::any_of(masked.cbegin(), masked.cend(),
                    [&](const QString& secret) { return !maskedAfter.contains(secret); });
                const QString older = jsonText(holding.toJson());
                const QString now = jsonText(base.toJson());
                QVERIFY2(dropsClearSecret(older, now) == held, qPrintable(member + QLatin1Char(' ') + value));
                QVERIFY2(dropsClearSecret(older, std::nullopt) == held, qPrintable(member));
                QVERIFY2(!dropsClearSecret(older, older), qPrintable(member));
            }
        }
        for (int which = int(Credential::DeviceWebUser); which <= int(Credential::KestalApiPassword);
             ++which) {
            AppSetting older = base;
            older.setCredential(Credential(which), QStringLiteral("Sx7-old"));
            AppSetting now = base;
            now.setCredential(Credential(which), QStringLiteral("Sx7-new"));
            QVERIFY2(!dropsClearSecret(jsonText(older.toJson()), jsonText(now.toJson())),
                AppSetting::credentialKey(Credential(which)));
        }
    }

    // The rule on texts as the file may hold them: read as they lie where no backslash stands
    // (blanks between the tokens, a text cut short), decoded where one does; an older text that
    // cannot be decoded is flagged, a text now that cannot be decoded holds nothing.
    void ruleOnStoredTexts_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("now"); // "-": removed
        QTest::addColumn<bool>("flagged");
        // Written with ' for each " of the JSON text.
        const auto row = [](const char* name, const char* older, const char* now, bool flagged) {
            QTest::newRow(name) << QString::fromUtf8(older).replace(u'\'', u'"')
                                << QString::fromUtf8(now).replace(u'\'', u'"') << flagged;
        };
        row("token dropped", "{'tester':'a','iotToken':'tok-1x'}", "{'tester':'b','iotToken':''}", true);
        row("token kept", "{'tester':'a','iotToken':'tok-1x'}", "{'tester':'b','iotToken':'tok-1x'}", false);
        row("token removed with the key", "{'iotToken':'tok-1x'}", "-", true);
        row("nothing held, removed", "{'tester':'a','iotToken':''}", "-", false);
        row("token escaped, dropped", "{'iotToken':'tok\\'1x'}", "{'iotToken':''}", true);
        row("token escaped, kept", "{'iotToken':'tok\\u00221x'}", "{'iotToken':'tok\\'1x'}", false);
        row("blanks between the tokens", "{ 'iotToken' :\t'tok-1x' }", "{'iotToken':''}", true);
        row("a token of another kind", "{'iotToken':7}", "{'iotToken':''}", false);
        row("login moved to another member", "{'device_ip':'http://u:Pw-1x@h','serverAddress':''}",
            "{'device_ip':'http://h','serverAddress':'http://u:Pw-1x@h'}", false);
        row("a sealed credential changed", "{'ssh_password':'gcm1:QUJD'}", "{'ssh_password':'gcm1:REVG'}",
            false);
        row("older cut short", "{'iotToken':'tok-1x'", "{'iotToken':''}", true);
        row("older escaped, no object", "['tok\\'1x','http://u:Pw-1x@h']", "{}", true);
        row("older escaped, no JSON", "{'iotToken':'tok\\'1x'", "{'iotToken':''}", true);
        row("now cut short, holding it", "{'iotToken':'tok-1x'}", "{'iotToken':'tok-1x'", false);
        row("now escaped, no JSON", "{'iotToken':'tok-1x'}", "{'iotToken':'tok\\'", true);
    }
    void ruleOnStoredTexts()
    {
        QFETCH(QString, older);
        QFETCH(QString, now);
        QFETCH(bool, flagged);
        QCOMPARE(
            dropsClearSecret(older, now == QLatin1String("-") ? std::nullopt : std::optional(now)), flagged);
    }

    void logTextHoldsNoCredentialNorToken()
    {
        AppSetting record = recordWithTester(QStringLiteral("t"));
        record.setCredential(Credential::DeviceWebPassword, QStringLiteral("pw-device"));
        record.setCredential(Credential::AdminUser, QStringLiteral("boss"));
        record.iotToken = QStringLiteral("iot-token-7f3a");
        // A password in any member that holds a URL, as an older record may have it, with and
        // without "//".
        record.streamback_url = QStringLiteral("icecast://source:pw-stream@127.0.0.1:1724/live");
        record.print_url = QStringLiteral("http://u:pw-print@127.0.0.1:8080/print");
        record.file_server_path = QStringLiteral("ftp:files:pw-files@127.0.0.1/media");
        record.device_ip = QStringLiteral("http://admin:pw-ip@127.0.0.1");
        record.serverAddress = QStringLiteral("mqtt://u:pw-server@w@127.0.0.1");
        const QString text = settingLogText(record);
        for (const char* secret : { "pw-stream", "pw-print", "pw-files", "pw-ip", "pw-server" })
            QVERIFY2(!text.contains(QLatin1String(secret)), secret);
        QVERIFY(text.contains(
            QStringLiteral("\"streamback_url\":\"icecast://source:********@127.0.0.1:1724/live\"")));
        QVERIFY(text.startsWith(QStringLiteral("{\"tester\":\"t\",")));
        QVERIFY(text.endsWith(QStringLiteral(",\"serverPort\":11883}")));
        QVERIFY(!text.contains(QStringLiteral("iot-token-7f3a")));
        QVERIFY(!text.contains(QStringLiteral("iotToken")));
        QVERIFY(!text.contains(QStringLiteral("pw-device")));
        QVERIFY(!text.contains(QStringLiteral("boss")));
        QVERIFY(
            !text.contains(QString::fromLatin1(AppSetting::credentialKey(Credential::DeviceWebPassword))));
    }

    // Every URL member as a technician may type it or an older record may hold it: a login
    // without "//", what was left of a password cut short, a token or a signature in the query.
    // Other texts are not URLs: their "?" stays.
    void logTextMasksEveryUrlMember_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("secret");
        const auto row = [](const char* member, const char* value, const char* logged, const char* secret) {
            QTest::newRow(member + QByteArray(": ") + value)
                << QString::fromLatin1(member) << QString::fromLatin1(value) << QString::fromLatin1(logged)
                << QString::fromLatin1(secret);
        };
        row("device_ip", "admin:pw-ip@127.0.0.1", "admin:********@127.0.0.1", "pw-ip");
        row("serverAddress", "u:pw-server@broker.test:1883", "u:********@broker.test:1883", "pw-server");
        row("streamback_url", "source:pw-stream@h.test:1724/x", "source:********@h.test:1724/x", "pw-stream");
        row("streamback_url", "icecast://source@ss/word-stream@127.0.0.1:1724/dorvik_test",
            "icecast://source@********@127.0.0.1:1724/dorvik_test", "word-stream");
        row("print_url", "http://print.test/x?token=tok-print", "http://print.test/x?********", "tok-print");
        row("file_server_path", "https://store.test/a.mp3?X-Amz-Signature=sig-file",
            "https://store.test/a.mp3?********", "sig-file");
        row("device_ip", "https://127.0.0.1/?k=v-ip", "https://127.0.0.1/?********", "v-ip");
        row("tester", "t?x", "t?x", "");
    }
    void logTextMasksEveryUrlMember()
    {
        QFETCH(QString, member);
        QFETCH(QString, value);
        QFETCH(QString, logged);
        QFETCH(QString, secret);
        OrderedJson json = recordWithTester(QStringLiteral("t")).toJson();
        json[member.toStdString()] = value.toStdString();
        const QString text = settingLogText(AppSetting::fromJson(json));
        QVERIFY2(
            text.contains(QLatin1Char('"') + member + QStringLiteral("\":\"") + logged + QLatin1Char('"')),
            qPrintable(text));
        if (!secret.isEmpty())
            QVERIFY(!text.contains(secret));
    }

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestStore> m_store;
};

QTEST_GUILESS_MAIN(TestSettingRecord)
#include "test_setting_record.moc"
