/*
 * Pins the default records that GlobalVariable hands out: their JSON text, their clocks and the
 * list of device types. Each default is written to JSON without its clock and compared with
 * literal text, so a changed value, a renamed key or a new key order shows up as a failed row. The
 * clocks are tested apart, since their value differs from run to run. That test also checks that a
 * default is one shared record which stays unchanged when a copy is edited.
 */
#include "entity/default_records.h"
#include "record_table.h"

namespace {

// The record's JSON without its clock, which holds the time of first use.
template <class R> QString withoutTime(const R& record)
{
    // Only this JSON object loses the key; the record is taken by const reference and keeps its
    // clock. What remains is the same on each run, so it can be compared with fixed text.
    OrderedJson json = record.toJson();
    json.erase("time");
    return jsonText(json);
}

} // namespace

class TestDefaultRecords : public QObject {
    Q_OBJECT
private slots:
    // The records are written to text while the rows are being built, so the defaults are first
    // used here, before values() runs, and a failure is reported under the name of the default.
    void values_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("expected");
        using namespace GlobalVariable;
        // The two texts must be streamed in the order of the columns added above: written, then
        // expected.
        const auto row = [](const char* name, const QString& written, const char* expected) {
            QTest::newRow(name) << written << QString::fromUtf8(expected);
        };
        // vCode is a text here but the number 0 in v2InfoDefault and tarnEncInfo, so the defaults
        // are not interchangeable.
        row("v3infoDefault", withoutTime(v3infoDefault()),
            R"({"tarnId":"","vCode":"","version":"","lanIp":"","lanSubnet":"","lanGateway":"","bootstrapServer":"",)"
            R"("mqttSecurity":0,"mqttServer":"","mqttPort":0,"thingId":"","thingKey":"","channels":[]})");
        row("v3GsmDefault", withoutTime(v3GsmDefault()),
            R"({"imei":"","model":"","revision":"","imsi":"","phone":"","gsm":"","data":""})");
        row("v3AboutDefault", withoutTime(v3AboutDefault()),
            R"({"systemInfo":{"id":"","vcode":"","fvers":"","os_version":"","os_builddate":"","hw_version":"",)"
            R"("sd_cid":"","fm":"","classd_version":"","classd_chipset":"","gsm_model":"","gsm_revision":"",)"
            R"("gsm_imei":"","gsm_imsi":"","gsm_phone":""},"wanInfo":""})");
        // spkerr starts at -1 here and at 0 in v2StatusDefault below.
        row("v3StatusDefault", withoutTime(v3StatusDefault()),
            R"({"uptime":"","sd":"","log":"","mobile":"","server":"","fm":"","spkerr":-1,"streamBack":""})");
        // Each setting starts at -1, a value distinct from 0, so a setting that was really read as
        // 0 can be told from the default.
        row("v3SettingDefault", withoutTime(v3SettingDefault()),
            R"({"txtype":-1,"sim":-1,"mobileMode":-1,"classd":-1,"ioct":-1,"fmVolume":-1,"fmMode":-1,)"
            R"("fmRssiThr":-1,"activate":-1,"volume":-1})");
        row("v3ClassDDefault", withoutTime(v3ClassDDefault()),
            R"({"monitorCh":0,"faultsz":"","szd":"","mute":"","threshold":0,"spk1":"","spk2":"","spk3":"",)"
            R"("spk4":"","cfgMonitorCh":0,"cfgSzdLeft":0,"cfgSzdRight":0,"cfgMuteLeft":0,"cfgMuteRight":0,)"
            R"("cfgThreshold":0,"cfgSpk1Offset":0,"cfgSpk2Offset":0,"cfgSpk3Offset":0,"cfgSpk4Offset":0})");
        row("v2InfoDefault", withoutTime(v2InfoDefault()),
            R"({"tarnId":"","vCode":0,"version":"","lanIp":"","lanSubnet":"","lanGateway":"","mqttSecurity":0,)"
            R"("mqttServer":"","mqttPort":0,"mqttTopic":"","txtype":-1,"sim":-1,"mobileMode":-1,"classd":-1,)"
            R"("iot":-1,"activate":-1,"volume":-1,"fmVolume":-1,"fmMode":-1,"fmRssiThr":-1})");
        row("v2GsmDefault", withoutTime(v2GsmDefault()),
            R"({"imei":"","model":"","revision":"","imsi":"","phone":"","gsm":"","data":""})");
        // Close to v3AboutDefault but not equal: gsm_imei comes before gsm_model, systemInfo ends
        // with ip, and fmInfo follows wanInfo. The key order counts, as the comparison is on text.
        row("v2AboutDefault", withoutTime(v2AboutDefault()),
            R"({"systemInfo":{"id":"","vcode":"","fvers":"","os_version":"","os_builddate":"","hw_version":"",)"
            R"("sd_cid":"","fm":"","classd_version":"","classd_chipset":"","gsm_imei":"","gsm_model":"",)"
            R"("gsm_revision":"","gsm_imsi":"","gsm_phone":"","ip":""},"wanInfo":"","fmInfo":""})");
        row("v2StatusDefault", withoutTime(v2StatusDefault()),
            R"({"uptime":"","sd":"","log":"","mobile":"","server":"","fm":"","spkerr":0,"streamBack":""})");
        row("v2ClassDDefault", withoutTime(v2ClassDDefault()),
            R"({"info":"","monitorCh":0,"faultsz":"","szd":"","mute":"","threshold":0,"spk1":"","spk2":"",)"
            R"("spk3":"","spk4":"","cfgMonitorCh":0,"cfgSzdLeft":0,"cfgSzdRight":0,"cfgMuteLeft":0,)"
            R"("cfgMuteRight":0,"cfgThreshold":0,"cfgSpk1Offset":0,"cfgSpk2Offset":0,"cfgSpk3Offset":0,)"
            R"("cfgSpk4Offset":0})");
        // Not all fields start empty, zero or -1: genericCycle is 120, statusCycle is 60 and
        // audioSource is the text "0". streamingPort is a text although mqttPort is a number.
        row("tarnEncInfo", withoutTime(tarnEncInfo()),
            R"({"tarnId":"","vCode":0,"version":"","lanIp":"","lanSubnet":"","lanGateway":"","mqttSecurity":0,)"
            R"("mqttServer":"","mqttPort":0,"mqttTopic":"","streamingServer":"","streamingPort":"","mountPoint":"",)"
            R"("audioSource":"0","mobileMode":-1,"mobileApn":"","genericCycle":120,"statusCycle":60,"volume":-1,)"
            R"("fmVolume":-1,"fmMode":-1,"fmRssiThr":-1,"simMode":-1})");
        // Unlike the two other GSM defaults this one has no phone, and imsi comes last.
        row("tarnEncGsm", withoutTime(tarnEncGsm()),
            R"({"imei":"","model":"","revision":"","gsm":"","data":"","imsi":""})");
        row("tarnEncStatus", withoutTime(tarnEncStatus()),
            R"({"uptime":"","sd":"","log":"","mobile":"","server":"","loaded":"","fm":""})");
    }

    void values()
    {
        QFETCH(QString, written);
        QFETCH(QString, expected);
        QCOMPARE(written, expected);
    }

    void clocksAreTheLocalTimeOfFirstUse()
    {
        // The record may be older than this reading, because values_data already uses it when the
        // whole class runs. The difference is therefore taken without its sign, and one second is
        // allowed since both sides count whole seconds.
        const qint64 before = DateTime::now().secondsSinceEpoch();
        const DateTime first = GlobalVariable::v3infoDefault().time;
        QVERIFY(!first.isUtc());
        QVERIFY(qAbs(first.secondsSinceEpoch() - before) <= 1);
        QVERIFY(!GlobalVariable::v2InfoDefault().time.isUtc());
        QVERIFY(!GlobalVariable::tarnEncInfo().time.isUtc());
        // Made once: a later read is the same shared record with the same clock.
        QTest::qSleep(20);
        // Compares addresses, not contents: two equal records at different places would fail.
        QCOMPARE(&GlobalVariable::v3infoDefault(), &GlobalVariable::v3infoDefault());
        // After the wait above, a clock taken anew on each call would no longer equal the first
        // one.
        QCOMPARE(GlobalVariable::v3infoDefault().time, first);
        // A page's own copy can change without touching the default.
        V3Info copy = GlobalVariable::v3infoDefault();
        copy.tarnId = QStringLiteral("T1");
        QVERIFY(GlobalVariable::v3infoDefault().tarnId.isEmpty());
    }

    void deviceTypesInMenuOrder()
    {
        // Lists are compared position by position, so a changed order fails just as a changed name
        // or supply text does.
        const QList<DeviceType> expected {
            { QStringLiteral("VIREL"), QStringLiteral("220VAC/50Hz") },
            { QStringLiteral("VIREL-CT"), QStringLiteral("220VAC/50Hz") },
            { QStringLiteral("VIREL-ENC"), QStringLiteral("12VDC/1A") },
            { QStringLiteral("VIREL CP"), QStringLiteral("220VAC/50Hz") },
            { QStringLiteral("KESP"), QStringLiteral("220VAC/50Hz") },
        };
        QCOMPARE(GlobalVariable::deviceTypes(), expected);
    }
};

QTEST_GUILESS_MAIN(TestDefaultRecords)
#include "test_default_records.moc"
