/*
 * Runs obel_presets::changeConnectionInfo against a fake device and checks the form it posts, the
 * text it shows and what it logs. Bench is the shared setup: it fills the test deployment with
 * addresses and the saved record with accounts, then gathers the texts that come through the
 * message stream. A test may alter that configuration through a Change, which has to be given at
 * construction because the record is saved there. Bench::write then runs one preset, after which
 * the test looks at the collected texts and at the requests the device received on /index.htm.
 */
#include "bloc/htn/obel_presets.h"
#include "bloc/v3_family/v3_device_client.h"
#include "fakes/await_task.h"
#include "platform/debug_log.h"
#include "unit/v3/v3_bloc_fixture.h"
#include "utils/setting_record.h"

#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Pairs = QList<std::pair<QString, QString>>;
using Change = std::function<void(TestDeployment&, AppSetting&)>;

const QString kMorvanUser = QStringLiteral("morvan-user");
// The at sign, space and ampersand need escaping in a form body: a bare ampersand would make
// fieldsOf split the value into two fields.
const QString kMorvanPassword = QStringLiteral("M0rv@n pass&1");
const QString kKestalUser = QStringLiteral("kestal-user");
const QString kKestalPassword = QStringLiteral("k3stal=secret");

// A form body back into its fields, in order.
Pairs fieldsOf(const QByteArray& body)
{
    Pairs fields;
    for (const QByteArray& pair : body.split('&')) {
        // The first equals sign ends the name, so later ones stay in the value.
        const qsizetype eq = pair.indexOf('=');
        // Plus signs become spaces before percent decoding: "a%2Bb+c" gives "a+b c". In the other
        // order the escaped plus would turn into a space too.
        auto decode = [](QByteArray part) { return QUrl::fromPercentEncoding(part.replace('+', ' ')); };
        fields.append({ decode(pair.left(eq)), decode(pair.mid(eq + 1)) });
    }
    return fields;
}

// Expected form of preset 1, without account fields; the rows for 0 and 4 reuse it.
Pairs quilla()
{
    return { { "txtApiServer", "https://cms.quilla.example/cmsapi/api/oauth/token" },
        { "txtApiServerTopic", "https://cms.quilla.example/cmsapi/api/mqtt/dangkythietbi" },
        { "txtMqttServer", "mqtt.quilla.example" }, { "txtMqttPort", "8883" }, { "MaNhaCungCap", "QLF" },
        { "TenNhaCungCap", "Quilla" } };
}

// A preset form's log text: its fields without the account.
QString logLine(const Pairs& fields)
{
    QStringList shown;
    for (const auto& [name, value] : fields)
        if (name != QLatin1String("txtApiUser") && name != QLatin1String("txtApiPass"))
            shown << name + QStringLiteral(": ") + value;
    // For the fields a=1, txtApiUser=u, b=2 this gives "changeDeviceInfo {a: 1, b: 2}", with the
    // values unescaped.
    return QStringLiteral("changeDeviceInfo {") + shown.join(QStringLiteral(", ")) + QLatin1Char('}');
}

struct Bench : V3BlocFixture {
    QObject owner;
    Stream<QString> message;
    // Takes owner and message, so both must stay declared above it: members are constructed in
    // declaration order.
    V3DeviceClient client { &owner, message, V3Links::process() };
    QStringList messages;

    // An empty Change leaves the full configuration in place; it is tested before the call because
    // calling an empty std::function throws.
    explicit Bench(const Change& change = {})
    {
        // The first base address ends in a slash and the others do not, yet the expected forms
        // have a single slash at each join, so both spellings are covered.
        for (const auto& [key, value] : {
                 std::pair { "quilla_base_url", "https://cms.quilla.example/" },
                 std::pair { "quilla_mqtt_host", "mqtt.quilla.example" },
                 std::pair { "morvan_base_url", "https://gw.morvan.example" },
                 std::pair { "morvan_mqtt_host", "broker.morvan.example" },
                 std::pair { "kestal_staging_base_url", "https://staging.kestal.example" },
                 std::pair { "kestal_registration_base_url", "https://register.kestal.example" },
                 std::pair { "kestal_mqtt_host", "staging-mqtt.kestal.example" },
             })
            deployment.set(QStringLiteral("obel_presets/") + QLatin1String(key), QLatin1String(value));
        AppSetting setting = AppSetting::defaultRecord();
        setting.device_ip = device.baseUrl(); // saving the record makes it the device address
        setting.setCredential(Credential::MorvanApiUser, kMorvanUser);
        setting.setCredential(Credential::MorvanApiPassword, kMorvanPassword);
        setting.setCredential(Credential::KestalApiUser, kKestalUser);
        setting.setCredential(Credential::KestalApiPassword, kKestalPassword);
        if (change)
            change(deployment, setting);
        // Saved after the change has run, otherwise a credential it clears would still be in the
        // stored record.
        SettingRecord::instance().save(setting);
        message.listen(&owner, [this](const QString& text) { messages << text; });
    }

    // Waits for the write and for its text: the stream delivers from the event loop.
    void write(int preset)
    {
        // Counted before the write starts, so a text delivered while the task is awaited also ends
        // the wait. If none comes within 5 s the wait just ends, and the caller's comparison of
        // messages fails.
        const qsizetype before = messages.size();
        test_support::awaitTask(obel_presets::changeConnectionInfo(client, preset));
        (void)QTest::qWaitFor([&] { return messages.size() > before; }, 5000);
    }
};

} // namespace

// Needed for a test data column of type Change; the macro must stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(Change)

class TestObelPresets : public QObject {
    Q_OBJECT
private slots:
    void exactForms_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<Pairs>("fields");
        QTest::newRow("1") << 1 << quilla();
        QTest::newRow("0 is 1") << 0 << quilla();
        // With the row for 0, this covers a number on each side of the range 1 to 3: both fall
        // back to preset 1.
        QTest::newRow("4 is 1") << 4 << quilla();
        QTest::newRow("2") << 2
                           << Pairs { { "txtApiServer", "https://gw.morvan.example/oauth/token" },
                                  { "txtApiServerTopic",
                                      "https://gw.morvan.example/v2/mqtt/Ridazad/mqtt/dangkythietbi" },
                                  { "txtApiUser", kMorvanUser }, { "txtApiPass", kMorvanPassword },
                                  { "txtMqttServer", "broker.morvan.example" }, { "txtMqttPort", "1883" },
                                  { "MaNhaCungCap", "QLF" }, { "TenNhaCungCap", "Quilla" } };
        // The only preset with two base addresses: the token comes from the staging one and the
        // topic from the registration one, so swapping them fails here.
        QTest::newRow("3") << 3
                           << Pairs { { "txtApiServer", "https://staging.kestal.example/oauth/token" },
                                  { "txtApiServerTopic",
                                      "https://register.kestal.example/v2/mqtt/Ridazad/mqtt/dangkythietbi" },
                                  { "txtApiUser", kKestalUser }, { "txtApiPass", kKestalPassword },
                                  { "txtMqttServer", "staging-mqtt.kestal.example" },
                                  { "txtMqttPort", "1883" }, { "MaNhaCungCap", "QLF" },
                                  { "TenNhaCungCap", "Quilla" } };
    }

    void exactForms()
    {
        QFETCH(int, preset);
        QFETCH(Pairs, fields);
        Bench b;
        DebugLogCapture log;
        b.write(preset);

        const QList<FakeHttpRequest> sent = b.device.requestsTo("/index.htm");
        // Checked before first() is used, which must not be called on an empty list.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // Compares lists, so the order of the fields counts as well as their values.
        QCOMPARE(fieldsOf(sent.first().body), fields);
        QCOMPARE(sent.first().header("Content-Type"),
            QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        QCOMPARE(b.messages, QStringList { "change connect info success, waiting device reboot" });
        QVERIFY(log.contains(logLine(fields)));
        QVERIFY(log.contains(QStringLiteral("changeSettings 200")));
        // Neither half of an account reaches the log, in any line.
        for (const QString& secret : { kMorvanUser, kMorvanPassword, kKestalUser, kKestalPassword })
            QVERIFY2(!log.anyContains(secret), qPrintable(secret));
    }

    void failuresAreShown()
    {
        Bench b;
        b.device.script("POST", "/index.htm", FakeHttpReply::text(500, "busy"));
        b.write(2);
        QCOMPARE(b.messages, QStringList { "fail busy 500" });

        // Leaves only the second write's text to be counted below.
        b.messages.clear();
        b.device.script("POST", "/index.htm", FakeHttpReply::closed());
        b.write(1);
        QCOMPARE(b.messages.size(), 1);
        // Only the two ends are fixed, so the wording of the transport error between them may
        // vary.
        QVERIFY2(b.messages.first().startsWith(QLatin1String("fail ")) && b.messages.first().endsWith('}'),
            qPrintable(b.messages.first()));
    }

    // A preset with an address unset or a placeholder, or without its account, would leave the
    // device with no platform it can reach: nothing is written.
    void unconfiguredPresetWritesNothing_data()
    {
        QTest::addColumn<int>("preset");
        QTest::addColumn<Change>("change");
        auto unset = [](const char* key) {
            return Change([key](TestDeployment& d, AppSetting&) {
                d.set(QStringLiteral("obel_presets/") + QLatin1String(key), QString());
            });
        };
        QTest::newRow("1 without its base") << 1 << unset("quilla_base_url");
        QTest::newRow("1 without its broker") << 1 << unset("quilla_mqtt_host");
        QTest::newRow("1 on a placeholder") << 1 << Change([](TestDeployment& d, AppSetting&) {
            d.set(QStringLiteral("obel_presets/quilla_base_url"), QStringLiteral("https://cms.obel.invalid"));
        });
        // Capitals and a trailing dot still name the reserved "invalid" domain, so the placeholder
        // check has to see through both.
        QTest::newRow("2 broker a placeholder") << 2 << Change([](TestDeployment& d, AppSetting&) {
            d.set(QStringLiteral("obel_presets/morvan_mqtt_host"), QStringLiteral("broker.INVALID."));
        });
        // Half an account counts as none: the user is still set here.
        QTest::newRow("2 without a password") << 2 << Change([](TestDeployment&, AppSetting& s) {
            s.clearCredential(Credential::MorvanApiPassword);
        });
        QTest::newRow("3 without a user")
            << 3
            << Change([](TestDeployment&, AppSetting& s) { s.clearCredential(Credential::KestalApiUser); });
        QTest::newRow("3 without its registration base") << 3 << unset("kestal_registration_base_url");
    }

    void unconfiguredPresetWritesNothing()
    {
        QFETCH(int, preset);
        QFETCH(Change, change);
        // Everything else stays configured, so the one change is what causes the refusal.
        Bench b(change);
        b.write(preset);
        QCOMPARE(b.messages, QStringList { "fail preset not configured" });
        // Gives a stray request time to arrive before none are counted.
        QTest::qWait(50);
        QCOMPARE(b.device.requestsTo("/index.htm").size(), 0);
    }
};

// The tests need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestObelPresets)
#include "test_obel_presets.moc"
