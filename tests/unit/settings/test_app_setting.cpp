#include "entity/app_setting.h"
#include "fakes/test_deployment.h"
#include "fakes/test_env.h"
#include "platform/credential_protection.h"
#include "platform/debug_log.h"
#include "platform/http_client.h"
#include "platform/store.h"
#include "platform/streamback_url.h"
#include "utils/global_variable.h"
#include "utils/setting_record.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QByteArray kDefaultText
    = R"({"tester":"dorvik","device_ip":"192.168.11.102","file_local_path":"","file_server_path":"",)"
      R"("file_size":0,"file_crc":0,"file_duration":0,"fm_freq":106.0,"fm_duration":600,)"
      R"("streamback_url":"icecast://source@stream.test:1724/dorvik_test","streamback_duration":600,)"
      R"("print_url":"http://localhost:18080/WebPrintSDK/bixolon-tx403","print_font_1":16,"print_font_2":20,)"
      R"("print_font_3":30,"manufactor":"QUILLA","model":"VIREL","server":0,"serverAddress":"http://localhost"})";

// The default record with one member replaced (or removed, for a null replacement).
OrderedJson withMember(const char* key, const OrderedJson& value)
{
    OrderedJson json = decodeJson(kDefaultText);
    if (value.is_discarded())
        json.erase(key);
    else
        json[key] = value;
    return json;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const OrderedJson kAbsent = OrderedJson(OrderedJson::value_t::discarded);

} // namespace

class TestAppSetting : public QObject {
    Q_OBJECT
private slots:
    void defaultRecordIsCompactAndReadsBackWithFallbacks()
    {
        TestHome home;
        TestDeployment deployment({ { "streamback/host", "stream.test" } });
        TestStore store;
        app_setting::saveDefault();
        QCOMPARE(GlobalBoxText(), QString::fromUtf8(kDefaultText));

        const AppSetting setting = *app_setting::load();
        QCOMPARE(setting.print_font_4, QStringLiteral("Arial"));
        QCOMPARE(setting.serverPort, 11883);
        QCOMPARE(setting.iotToken, QString());
        QCOMPARE(setting.fm_freq, 106.0);
        // Written back whole: all 22 members in order, and no credential was invented.
        const OrderedJson written = setting.toJson();
        QCOMPARE(written.size(), std::size_t(22));
        QCOMPARE(QString::fromStdString(written.begin().key()), QStringLiteral("tester"));
        QCOMPARE(QString::fromStdString((--written.end()).key()), QStringLiteral("iotToken"));
        QString full = QString::fromUtf8(kDefaultText);
        full.replace(QString::fromUtf8("\"print_font_3\":30,"),
            QString::fromUtf8("\"print_font_3\":30,\"print_font_4\":\"Arial\","));
        full.replace(QString::fromUtf8("\"serverAddress\":\"http://localhost\"}"),
            QString::fromUtf8(
                "\"serverAddress\":\"http://localhost\",\"serverPort\":11883,\"iotToken\":\"\"}"));
        QCOMPARE(jsonText(written), full);
    }

    void strictReading_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // JSON text; empty: the key is removed
        QTest::addColumn<bool>("readable");
        QTest::newRow("fm_freq 106.0") << QByteArray("fm_freq") << QByteArray("106.0") << true;
        QTest::newRow("fm_freq 106") << QByteArray("fm_freq") << QByteArray("106") << false;
        QTest::newRow("fm_freq text") << QByteArray("fm_freq") << QByteArray("\"106.0\"") << false;
        QTest::newRow("server missing") << QByteArray("server") << QByteArray() << true;
        QTest::newRow("server null") << QByteArray("server") << QByteArray("null") << true;
        QTest::newRow("server 1.0") << QByteArray("server") << QByteArray("1.0") << false;
        QTest::newRow("print_font_1 text") << QByteArray("print_font_1") << QByteArray("\"16\"") << false;
        QTest::newRow("tester missing") << QByteArray("tester") << QByteArray() << false;
        QTest::newRow("tester null") << QByteArray("tester") << QByteArray("null") << false;
        QTest::newRow("file_size real") << QByteArray("file_size") << QByteArray("0.0") << false;
        QTest::newRow("credential not a text") << QByteArray("admin_password") << QByteArray("1") << false;
    }

    void strictReading()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, readable);
        TestHome home;
        const OrderedJson json = withMember(key.constData(), value.isEmpty() ? kAbsent : decodeJson(value));
        try {
            const AppSetting setting = AppSetting::fromJson(json);
            QVERIFY2(readable, "read a record that must be refused");
            QCOMPARE(setting.server, 0);
        } catch (const JsonTypeError&) {
            QVERIFY2(!readable, "refused a readable record");
        }
    }

    void credentialsHaveTheirMissingValues()
    {
        const AppSetting setting = AppSetting::fromJson(decodeJson(kDefaultText));
        QCOMPARE(setting.credential(Credential::DeviceWebUser), QStringLiteral("admin"));
        QCOMPARE(setting.credential(Credential::AdminUser), QStringLiteral("superadmin"));
        QCOMPARE(setting.credential(Credential::CloudBrokerUser), QStringLiteral("KEV_API"));
        for (Credential empty :
            { Credential::DeviceWebPassword, Credential::SshPassword, Credential::SarnSshPassword,
                Credential::AdminPassword, Credential::CloudUser, Credential::CloudPassword,
                Credential::CloudBrokerPassword, Credential::IcecastSourcePassword, Credential::MorvanApiUser,
                Credential::MorvanApiPassword, Credential::KestalApiUser, Credential::KestalApiPassword })
            QCOMPARE(setting.credential(empty), QString());
    }

    void credentialsAreProtectedAndSurviveRewrites()
    {
        TestHome home;
        TestStore store;
        AppSetting setting = AppSetting::defaultRecord();
        setting.setCredential(Credential::DeviceWebPassword, QStringLiteral("s3cret-device"));
        setting.setCredential(Credential::AdminPassword, QStringLiteral("mật khẩu"));
        setting.setCredential(Credential::DeviceWebUser, QString()); // an explicit empty user is kept as such
        app_setting::save(setting);

        // Neither the stored text nor the box file holds a secret in the clear.
        const QString stored = *store::box("hive-setting")->get("hive-setting");
        const QByteArray file = fileBytes(store::box("hive-setting")->dataPath());
        for (const QString& secret : { QStringLiteral("s3cret-device"), QStringLiteral("mật khẩu") }) {
            QVERIFY(!stored.contains(secret));
            QVERIFY(!file.contains(secret.toUtf8()));
        }
        const QFileInfo key(credential_protection::keyFilePath());
        QCOMPARE(key.size(), 32);
        QCOMPARE(key.permissions() & 0x0077, QFileDevice::Permissions());

        // A reader that changes other members and writes the record back keeps the credentials.
        AppSetting reread = *app_setting::load();
        reread.tester = QStringLiteral("other");
        app_setting::save(reread);
        const AppSetting again = *app_setting::load();
        QCOMPARE(again.tester, QStringLiteral("other"));
        QCOMPARE(again.credential(Credential::DeviceWebPassword), QStringLiteral("s3cret-device"));
        QCOMPARE(again.credential(Credential::AdminPassword), QStringLiteral("mật khẩu"));
        QVERIFY(again.holdsCredential(Credential::DeviceWebUser));
        QCOMPARE(again.credential(Credential::DeviceWebUser), QString());
        QCOMPARE(again.credential(Credential::AdminUser), QStringLiteral("superadmin"));
    }

    void sealedValueOnlyOpensUnderItsOwnName()
    {
        TestHome home;
        const QString sealed
            = credential_protection::protect(QStringLiteral("pw"), QStringLiteral("admin_password"));
        QCOMPARE(
            credential_protection::unprotect(sealed, QStringLiteral("admin_password")), QStringLiteral("pw"));
        QCOMPARE(credential_protection::unprotect(sealed, QStringLiteral("ssh_password")), std::nullopt);
        QString tampered = sealed;
        tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == QLatin1Char('A') ? 'B' : 'A';
        QCOMPARE(credential_protection::unprotect(tampered, QStringLiteral("admin_password")), std::nullopt);
        QCOMPARE(credential_protection::unprotect(QStringLiteral("pw"), QStringLiteral("admin_password")),
            std::nullopt);
    }

    void keyFileIsKeptPrivate()
    {
        TestHome home;
        const QString path = credential_protection::keyFilePath();
        const QString sealed
            = credential_protection::protect(QStringLiteral("pw"), QStringLiteral("ssh_password"));
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QCOMPARE(QFile::permissions(path) & ~QFileDevice::Permissions(0x7700), QFileDevice::Permissions());

        // Opened up by someone: access for others is taken away at the next use.
        QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QCOMPARE(
            credential_protection::unprotect(sealed, QStringLiteral("ssh_password")), QStringLiteral("pw"));
        QCOMPARE(QFile::permissions(path) & ~QFileDevice::Permissions(0x7700), QFileDevice::Permissions());

        // A damaged key opens nothing; the next seal puts a new key in its place.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("short");
        file.close();
        QCOMPARE(credential_protection::unprotect(sealed, QStringLiteral("ssh_password")), std::nullopt);
        const QString resealed
            = credential_protection::protect(QStringLiteral("pw2"), QStringLiteral("ssh_password"));
        QCOMPARE(QFileInfo(path).size(), 32);
        QCOMPARE(credential_protection::unprotect(resealed, QStringLiteral("ssh_password")),
            QStringLiteral("pw2"));
    }

    void undecryptableCredentialReadsAsMissing()
    {
        TestHome home;
        TestStore store;
        AppSetting setting = AppSetting::defaultRecord();
        setting.setCredential(Credential::DeviceWebUser, QStringLiteral("tech"));
        setting.setCredential(Credential::SshPassword, QStringLiteral("root-pw"));
        app_setting::save(setting);
        const QString before = *store::box("hive-setting")->get("hive-setting");

        // The key file is lost (another machine, another user): a new key cannot open the old values.
        QVERIFY(QFile::remove(credential_protection::keyFilePath()));
        credential_protection::protect(QStringLiteral("x"), QStringLiteral("unrelated"));

        DebugLogCapture log;
        QSignalSpy notices(
            credential_protection::Notices::instance(), &credential_protection::Notices::undecryptable);
        AppSetting reread = *app_setting::load();
        QCOMPARE(reread.credential(Credential::DeviceWebUser), QStringLiteral("admin"));
        QCOMPARE(reread.credential(Credential::SshPassword), QString());
        QVERIFY(reread.credentialUnopened(Credential::SshPassword));
        QVERIFY(!reread.credentialUnopened(Credential::AdminPassword)); // not stored at all
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.first().first().toString(), credential_protection::undecryptableNotice());
        QVERIFY(log.anyContains(QStringLiteral("ssh_password")));
        QVERIFY(!log.anyContains(QStringLiteral("root-pw")));
        (void)app_setting::load(); // the settings are re-read at every store change: one notice each
        QCOMPARE(notices.size(), 2);

        // Rewriting keeps what could not be opened; typing a new value replaces it.
        reread.setCredential(Credential::SshPassword, QStringLiteral("new-pw"));
        QVERIFY(!reread.credentialUnopened(Credential::SshPassword));
        app_setting::save(reread);
        const OrderedJson after = decodeJson(store::box("hive-setting")->get("hive-setting")->toUtf8());
        QCOMPARE(after["device_web_user"], decodeJson(before.toUtf8())["device_web_user"]);
        QCOMPARE(app_setting::load()->credential(Credential::SshPassword), QStringLiteral("new-pw"));
    }

    void streambackUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("listener");
        QTest::newRow("default") << "icecast://source@h.test:1724/dorvik_test"
                                 << "pw"
                                 << "icecast://source:pw@h.test:1724/dorvik_test"
                                 << "http://h.test:1724/dorvik_test";
        QTest::newRow("password needing escapes") << "icecast://source@h.test:1724/m"
                                                  << "p@ss:w/rd"
                                                  << "icecast://source:p%40ss%3Aw%2Frd@h.test:1724/m"
                                                  << "http://h.test:1724/m";
        QTest::newRow("no password") << "icecast://source@h.test:1724/m"
                                     << ""
                                     << "icecast://source@h.test:1724/m"
                                     << "http://h.test:1724/m";
        QTest::newRow("not icecast") << "http://radio.test/live"
                                     << "pw"
                                     << "http://radio.test/live"
                                     << "http://radio.test/live";
    }

    void streambackUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, password);
        QFETCH(QString, source);
        QFETCH(QString, listener);
        QCOMPARE(streamback::withSourcePassword(url, password), source);
        QCOMPARE(streamback::listenerUrl(url), listener);
        QCOMPARE(streamback::listenerUrl(source), listener);
        // What the settings dialog does with a URL typed with its password in it.
        const streamback::TypedUrl typed = streamback::takePassword(source);
        QCOMPARE(typed.url, url);
        QCOMPARE(typed.password, source == url ? QString() : password);
    }

    // A password typed into the streamback URL, "/", "?", "#", "@" and ":" in it, is sealed as
    // the source credential the way the settings dialog saves: the stored text, the box file and
    // the process-wide URL hold it in no form, and the device command gets it back whole.
    void typedSourcePasswordIsSealed()
    {
        TestHome home;
        TestStore store;
        const QString password = QStringLiteral("a/b?c#d@e:f");
        AppSetting record = AppSetting::defaultRecord();
        record.streamback_url = QStringLiteral("icecast://source:a/b?c#d@e:f@stream.test:1724/live");
        app_setting::takeSourcePassword(record, app_setting::SourceUrl::Typed);
        SettingRecord::instance().save(record);

        const QString stored = GlobalBoxText();
        const QByteArray file = fileBytes(store::box("hive-setting")->dataPath());
        const QByteArray encoded = http::encodeQueryComponent(password);
        for (const QByteArray& form : { password.toUtf8(), encoded, encoded.toLower(), QByteArray("a/b") }) {
            QVERIFY2(!stored.contains(QString::fromLatin1(form)), form.constData());
            QVERIFY2(!file.contains(form), form.constData());
            QVERIFY2(
                !GlobalVariable::currentStreambackUrl.contains(QString::fromLatin1(form)), form.constData());
        }
        const AppSetting read = *app_setting::load();
        QCOMPARE(read.streamback_url, QStringLiteral("icecast://source@stream.test:1724/live"));
        QCOMPARE(read.credential(Credential::IcecastSourcePassword), password);
        QCOMPARE(streamback::withSourcePassword(read.streamback_url, password),
            QStringLiteral("icecast://source:") + QString::fromLatin1(encoded)
                + QStringLiteral("@stream.test:1724/live"));
    }

private:
    static QString GlobalBoxText() { return *store::box("hive-setting")->get("hive-setting"); }
};

QTEST_GUILESS_MAIN(TestAppSetting)
#include "test_app_setting.moc"
