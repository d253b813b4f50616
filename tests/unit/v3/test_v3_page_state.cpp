/*
 * Feeds device records to V3PageState and checks what it derives from them: the refusal of step
 * three, the model text, the tarn id and the device's IoT target. A last pair of slots checks the
 * shell command built for the tester's name. The helpers start from default records and change
 * just the fields a test is about, so a result can be traced to its input. The identity test also
 * writes process-wide values, IotKeys::process() and the broker host and port in GlobalVariable,
 * which outlive the state under test.
 */
#include "bloc/v3_family/v3_page_state.h"
#include "entity/default_records.h"
#include "entity/v3/v3_info.h"
#include "fakes/fake_v3_device.h"

#include <QtTest>

namespace {

V3Status statusWithCard(const QString& sd)
{
    V3Status status = GlobalVariable::v3StatusDefault();
    status.sd = sd;
    return status;
}

V3Setting settings(qint64 sim, qint64 ioct)
{
    V3Setting record = GlobalVariable::v3SettingDefault();
    record.sim = sim;
    record.ioct = ioct;
    return record;
}

// Goes through the JSON decoder, so the tests use an identity as the fake device would send it: id
// V3TEST0001 with a channel, a key and a broker host and port.
V3Info sampleInfo()
{
    return V3Info::fromJson(decodeJsonObject(FakeV3Device::sampleInfo()));
}

} // namespace

class TestV3PageState : public QObject {
    Q_OBJECT
private slots:
    void stepThreeChecksTheLastStatusAndTheSim_data()
    {
        QTest::addColumn<QString>("sd"); // null: no status read
        QTest::addColumn<qint64>("sim");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no status yet") << QString() << 1LL << "chưa nhận thẻ nhớ";
        QTest::newRow("no card") << "total=0 free=0" << 1LL << "chưa nhận thẻ nhớ";
        // A card that is present but has nothing free is refused with the same text as a missing
        // one.
        QTest::newRow("card full") << "total=7800MB free=0" << 1LL << "chưa nhận thẻ nhớ";
        QTest::newRow("physical sim") << "total=7800MB free=7000MB" << 0LL << "chưa chọn esim";
        QTest::newRow("default settings") << "total=7800MB free=7000MB" << -1LL << "chưa chọn esim";
        // An empty refusal means that step three may go on.
        QTest::newRow("ready") << "total=7800MB free=7000MB" << 1LL << QString();
    }

    void stepThreeChecksTheLastStatusAndTheSim()
    {
        QFETCH(QString, sd);
        QFETCH(qint64, sim);
        QFETCH(QString, refusal);
        V3PageState state(v3family::tarnV3Descriptor());
        // A null text skips takeStatus(), so the state stays as built; an empty status record
        // would be a different case.
        if (!sd.isNull())
            state.takeStatus(statusWithCard(sd));
        // The ioct of 0 keeps the model out of this test; the sim alone decides once the card is
        // accepted.
        state.takeSettings(settings(sim, 0));
        QCOMPARE(state.stepThreeRefusal(), refusal);
    }

    // The placeholder a status refresh pushes is no status: step 3 refuses until the next read.
    void aPushedPlaceholderForgetsTheStatus()
    {
        V3PageState state(v3family::tarnV3Descriptor());
        state.takeSettings(settings(1, 0));
        state.takeStatus(statusWithCard(QStringLiteral("total=7800MB free=7000MB")));
        QCOMPARE(state.stepThreeRefusal(), QString());
        state.takeStatus(GlobalVariable::v3StatusDefault());
        QCOMPARE(state.stepThreeRefusal(), QStringLiteral("chưa nhận thẻ nhớ"));
        state.takeStatus(statusWithCard(QStringLiteral("total=7800MB free=7000MB")));
        QCOMPARE(state.stepThreeRefusal(), QString());
    }

    void stepFourForgetsTheDevice()
    {
        V3PageState state(v3family::tarnV3Descriptor());
        V3Info info = sampleInfo();
        // The CP mark gives the model a suffix to lose: "VIREL CP" before forgetDevice(), "VIREL"
        // after it.
        info.version = QStringLiteral("3.2-CP");
        state.takeIdentity(info);
        state.takeStatus(statusWithCard(QStringLiteral("total=7800MB free=7000MB")));
        state.takeSettings(settings(1, 0));
        // Without an imsi taken here, the later isEmpty() check could pass without forgetDevice()
        // clearing anything.
        V3Gsm gsm = GlobalVariable::v3GsmDefault();
        gsm.imsi = QStringLiteral("452040000000001");
        state.takeGsm(gsm);
        QCOMPARE(state.stepThreeRefusal(), QString());
        QCOMPARE(state.model, QStringLiteral("VIREL CP"));

        state.forgetDevice();
        QCOMPARE(state.stepThreeRefusal(), QStringLiteral("chưa nhận thẻ nhớ"));
        QVERIFY(state.tarnId.isEmpty() && state.vCode.isEmpty() && state.imsi.isEmpty());
        QCOMPARE(state.model, QStringLiteral("VIREL"));
        // The default identity that step 4 pushes leaves the forgotten values empty.
        state.takeIdentity(GlobalVariable::v3infoDefault());
        QVERIFY(state.tarnId.isEmpty());
    }

    // "CP" or "cp" in the version gives " CP" and wins over "-CT", whichever record comes first.
    // Without it, an ioct other than 0 and -1 gives "-CT".
    void modelTextRules_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("ioct");
        QTest::addColumn<bool>("identityFirst");
        QTest::addColumn<QString>("model");
        QTest::newRow("plain") << "3.2.1" << 0LL << true << "VIREL";
        QTest::newRow("io control") << "3.2.1" << 1LL << true << "VIREL-CT";
        QTest::newRow("io default -1") << "3.2.1" << -1LL << true << "VIREL";
        QTest::newRow("cp lower case") << "3.2-cp" << 0LL << true << "VIREL CP";
        QTest::newRow("CP then io") << "3.2-CP" << 2LL << true << "VIREL CP";
        QTest::newRow("io then CP") << "3.2-CP" << 1LL << false << "VIREL CP";
        // Both letters must have the same case: neither "Cp" nor "cP" counts.
        QTest::newRow("mixed case is no cp") << "3.2-Cp-cP" << 0LL << true << "VIREL";
        // The first "p" has no "c" before it, so a search that stopped there would miss the "cp"
        // at the end.
        QTest::newRow("p first, then cp") << "p3.2-pcp" << 0LL << true << "VIREL CP";
        QTest::newRow("cp at the start") << "cp" << 0LL << true << "VIREL CP";
        QTest::newRow("a lone p") << "p" << 0LL << true << "VIREL";
    }

    void modelTextRules()
    {
        QFETCH(QString, version);
        QFETCH(qint64, ioct);
        QFETCH(bool, identityFirst);
        QFETCH(QString, model);
        V3PageState state(v3family::tarnV3Descriptor());
        V3Info info = sampleInfo();
        info.version = version;
        if (identityFirst)
            state.takeIdentity(info);
        // The result follows ioct, not the model: with "3.2-CP" and ioct 2 it is true although the
        // model stays "VIREL CP".
        QCOMPARE(state.takeSettings(settings(1, ioct)), ioct != 0 && ioct != -1);
        if (!identityFirst)
            state.takeIdentity(info);
        QCOMPARE(state.model, model);
    }

    void identityTakesIotValuesOnlyWhenComplete()
    {
        // Old values go in first, so that the checks can tell a cleared key or a kept host from
        // one that was never set.
        IotKeys::process().takeIdentity(QStringLiteral("V3TEST0001"), QStringLiteral("t"),
            QStringLiteral("before"), { QStringLiteral("c") });
        GlobalVariable::mqttBrokerHost = QStringLiteral("before");
        GlobalVariable::mqttBrokerPort = 1;
        V3PageState state(v3family::tarnV3Descriptor());

        // Without a channel the device has no key of its own any more.
        V3Info noChannels = sampleInfo();
        noChannels.channels.clear();
        state.takeIdentity(noChannels);
        QVERIFY(!IotKeys::process().targetFor(QStringLiteral("V3TEST0001")));
        QCOMPARE(state.tarnId, QStringLiteral("V3TEST0001"));

        V3Info noPort = sampleInfo();
        // The channel and key are complete here and only the port is missing, so the key is taken
        // while the broker host keeps its old value.
        noPort.mqttPort = 0;
        state.takeIdentity(noPort);
        const std::optional<IotTarget> target = IotKeys::process().targetFor(QStringLiteral("V3TEST0001"));
        QVERIFY(target);
        QCOMPARE(target->thingKey, QStringLiteral("key-1"));
        QCOMPARE(target->messagePath(), QStringLiteral("channels/chan-1/messages/virelv3/d"));
        QCOMPARE(GlobalVariable::mqttBrokerHost, QStringLiteral("before"));

        // With host and port both present, the broker values are replaced together.
        state.takeIdentity(sampleInfo());
        QCOMPARE(GlobalVariable::mqttBrokerHost, QStringLiteral("mqtt.invalid"));
        QCOMPARE(GlobalVariable::mqttBrokerPort, 6668);
        // The keys belong to the process, not to the state, and would stay for whatever runs next.
        IotKeys::process().clear();
    }

    void saveCommandQuotesTheTesterForTheShell_data()
    {
        QTest::addColumn<QString>("tester");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << "dorvik"
                               << "tarnp_info -u dorvik";
        // An empty name gets no quotes, so the command ends in the blank after -u.
        QTest::newRow("empty") << ""
                               << "tarnp_info -u ";
        QTest::newRow("dots and dashes") << "a.b_c-9"
                                         << "tarnp_info -u a.b_c-9";
        QTest::newRow("blank") << "Nguyen Van"
                               << "tarnp_info -u 'Nguyen Van'";
        // A single quote can't stand inside single quotes. The quoted text is closed, an escaped
        // quote is added and the text is opened again: 'o' then \' then 'neil'.
        QTest::newRow("quote") << "o'neil"
                               << "tarnp_info -u 'o'\\''neil'";
        QTest::newRow("shell syntax") << "x;rm -rf /"
                                      << "tarnp_info -u 'x;rm -rf /'";
        QTest::newRow("expansion") << "$(id)"
                                   << "tarnp_info -u '$(id)'";
        // Letters outside ASCII are quoted too, although the name has no blank or shell sign.
        QTest::newRow("vietnamese") << "Đức"
                                    << "tarnp_info -u 'Đức'";
    }

    void saveCommandQuotesTheTesterForTheShell()
    {
        QFETCH(QString, tester);
        QFETCH(QString, command);
        QCOMPARE(saveInfoCommand(v3family::tarnV3Descriptor().ssh, tester), command);
    }
};

QTEST_GUILESS_MAIN(TestV3PageState)
#include "test_v3_page_state.moc"
