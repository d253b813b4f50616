/*
 * Checks the print jobs that buildLabelJob makes out of a label family, settings, a request and a
 * count. Two jobs are compared byte for byte with text written out by hand, while the other
 * layouts are sampled row by row through rowText and rowArguments, which look up a drawing command
 * by its funcN key. The same LabelJob carries the number of posts, a masked text and an optional
 * font log line, and these are compared per family. The last table covers how the page's model
 * text is worked out and when a label prints it. Nothing is sent from here.
 */
#include "bloc/print/label_job.h"

#include <QtTest>

using namespace label_print;

namespace {

// The fields left alone keep their defaults, and the expected texts lean on them: model VIREL, a
// title that prints as QUILLA, and sizes 16, 20 and 30 for body, model and title. Changing a
// default in LabelSettings therefore breaks the tests below.
LabelSettings settingsWithPassword()
{
    LabelSettings settings;
    settings.webPassword = QStringLiteral("pw1");
    return settings;
}

// Fields are filled by position, so the order must match LabelRequest: serial, Vcode, IMSI,
// address, page model, then input and title. The last two stay empty because the Home label is the
// one tested with them. The address is a parameter since some layouts treat a bare address and a
// URL differently.
LabelRequest device(const QString& address = QStringLiteral("192.168.11.102"))
{
    return { QStringLiteral("TARN0001"), QStringLiteral("123456"), QStringLiteral("452040123456789"), address,
        QStringLiteral("VIREL CP"), QString(), QString() };
}

// The row of a job under a key: [command, arguments].
OrderedJson rowArguments(const LabelJob& job, const std::string& key)
{
    // A funcN entry is an object with a single member named after the drawing command, so the
    // first member's value is the argument array. A key the job lacks, such as func22 in the two
    // jobs below, makes at() throw instead of giving an empty row.
    const OrderedJson& command = job.job.at("functions").at(key);
    return command.begin().value();
}

QString rowText(const LabelJob& job, const std::string& key)
{
    // Argument 0 is the printed text of a drawTrueTypeFont row and the encoded content of a
    // drawQRCode row. For setWidth, whose first argument is the number 1050, the string conversion
    // throws.
    return QString::fromStdString(rowArguments(job, key).at(0).get<std::string>());
}

// Expected jobs written out from the label tables, one per layout.
const QByteArray tarnV3Job
    = R"({"id":1,"functions":{"func0":{"clearBuffer":[]},"func1":{"setWidth":[1050]},)"
      R"("func2":{"drawTrueTypeFont":["QUILLA",5,15,"Roboto",30,0,0,1,0,0]},)"
      R"("func3":{"drawTrueTypeFont":["Model: VIREL",5,65,"Roboto",20,0,0,0,0,0]},)"
      R"("func4":{"drawTrueTypeFont":["Input: 220VAC/50Hz",5,100,"Roboto",16,0,0,0,0,0]},)"
      R"("func5":{"drawTrueTypeFont":["192.168.11.102",5,130,"Roboto",16,0,0,0,0,0]},)"
      R"("func6":{"drawTrueTypeFont":["Username: admin",5,160,"Roboto",16,0,0,0,0,0]},)"
      R"("func7":{"drawTrueTypeFont":["Password: pw1",5,190,"Roboto",16,0,0,0,0,0]},)"
      R"("func8":{"drawTrueTypeFont":["Vcode: 123456",5,220,"Roboto",16,0,0,0,0,0]},)"
      R"("func9":{"drawTrueTypeFont":["IMSI: 452040123456789",5,250,"Roboto",16,0,0,0,0,0]},)"
      R"("func10":{"drawTrueTypeFont":["Made in VietNam",5,280,"Roboto",16,0,0,0,0,0]},)"
      R"("func11":{"drawQRCode":["TARN0001",300,50,1,"L",9,0]},)"
      R"("func12":{"drawTrueTypeFont":["S/N:TARN0001",245,280,"Roboto",16,0,0,0,0,0]},)"
      R"("func13":{"drawTrueTypeFont":["QUILLA",560,15,"Roboto",30,0,0,1,0,0]},)"
      R"("func14":{"drawTrueTypeFont":["Model: VIREL",560,65,"Roboto",20,0,0,0,0,0]},)"
      R"("func15":{"drawTrueTypeFont":["Input: 220VAC/50Hz",560,100,"Roboto",16,0,0,0,0,0]},)"
      R"("func16":{"drawTrueTypeFont":["192.168.11.102",560,130,"Roboto",16,0,0,0,0,0]},)"
      R"("func17":{"drawTrueTypeFont":["User: admin",560,160,"Roboto",16,0,0,0,0,0]},)"
      R"("func18":{"drawTrueTypeFont":["Pass: pw1",560,190,"Roboto",16,0,0,0,0,0]},)"
      R"("func19":{"drawTrueTypeFont":["Vcode: 123456",560,220,"Roboto",16,0,0,0,0,0]},)"
      R"("func20":{"drawTrueTypeFont":["IMSI: 452040123456789",560,250,"Roboto",16,0,0,0,0,0]},)"
      R"("func21":{"drawTrueTypeFont":["Made in VietNam",560,280,"Roboto",16,0,0,0,0,0]},)"
      R"("func23":{"drawQRCode":["TARN0001",850,50,1,"L",9,0]},)"
      R"("func24":{"drawTrueTypeFont":["S/N:TARN0001",805,280,"Roboto",16,0,0,0,0,0]},)"
      R"("func25":{"printBuffer":[]}}})";

// The right half is not the left one shifted by a fixed amount: text rows move from x 5 to 560,
// the QR code from 280 to 830 and the serial from 245 to 805. The keys jump from func21 to func23,
// as in the v3 job, so renumbering them changes the bytes. The model rows hold false and true
// where the other rows hold 0.
const QByteArray tarnEncJob
    = R"({"id":1,"functions":{"func0":{"clearBuffer":[]},"func1":{"setWidth":[1050]},)"
      R"("func2":{"drawTrueTypeFont":["QUILLA",5,15,"Arial Black",30,0,0,0,0,0]},)"
      R"("func3":{"drawTrueTypeFont":["Model: VIREL-ENC",5,75,"Arial",20,0,false,true,false,true]},)"
      R"("func4":{"drawTrueTypeFont":["Input: 12VDC/1A",5,105,"Arial",16,0,0,0,0,0]},)"
      R"("func5":{"drawTrueTypeFont":["IP: 192.168.11.102:81",5,130,"Arial",16,0,0,0,0,0]},)"
      R"("func6":{"drawTrueTypeFont":["Username: admin",5,155,"Arial",16,0,0,0,0,0]},)"
      R"("func7":{"drawTrueTypeFont":["Password: pw1",5,180,"Arial",16,0,0,0,0,0]},)"
      R"("func8":{"drawTrueTypeFont":["Vcode: 123456",5,205,"Arial",16,0,0,0,0,0]},)"
      R"("func9":{"drawTrueTypeFont":["IMSI: 452040123456789",5,230,"Arial",16,0,0,0,0,0]},)"
      R"("func10":{"drawTrueTypeFont":["Made in VietNam",5,255,"Arial",16,0,0,0,0,0]},)"
      R"("func11":{"drawQRCode":["TARN0001",280,50,1,"L",9,0]},)"
      R"("func12":{"drawTrueTypeFont":["S/N:TARN0001",245,260,"Arial",16,0,0,0,0,0]},)"
      R"("func13":{"drawTrueTypeFont":["QUILLA",560,15,"Arial Black",30,0,0,0,0,0]},)"
      R"("func14":{"drawTrueTypeFont":["Model: VIREL-ENC",560,75,"Arial",20,0,false,true,false,true]},)"
      R"("func15":{"drawTrueTypeFont":["Input: 12VDC/1A",560,105,"Arial",16,0,0,0,0,0]},)"
      R"("func16":{"drawTrueTypeFont":["IP: 192.168.11.102:81",560,130,"Arial",16,0,0,0,0,0]},)"
      R"("func17":{"drawTrueTypeFont":["Username: admin",560,155,"Arial",16,0,0,0,0,0]},)"
      R"("func18":{"drawTrueTypeFont":["Password: pw1",560,180,"Arial",16,0,0,0,0,0]},)"
      R"("func19":{"drawTrueTypeFont":["Vcode: 123456",560,205,"Arial",16,0,0,0,0,0]},)"
      R"("func20":{"drawTrueTypeFont":["IMSI: 452040123456789",560,230,"Arial",16,0,0,0,0,0]},)"
      R"("func21":{"drawTrueTypeFont":["Made in VietNam",560,255,"Arial",16,0,0,0,0,0]},)"
      R"("func23":{"drawQRCode":["TARN0001",830,50,1,"L",9,0]},)"
      R"("func24":{"drawTrueTypeFont":["S/N:TARN0001",805,260,"Arial",16,0,0,0,0,0]},)"
      R"("func25":{"printBuffer":[]}}})";

} // namespace

// Qt Test runs the private slots as tests. A slot with a twin ending in _data runs once per row of
// that table, so the two names must keep matching.
class TestLabelJob : public QObject {
    Q_OBJECT
private slots:
    // Comparing the encoded text instead of parsed JSON also pins the key order, the spacing and
    // the way each number or flag is written.
    void writesJobsByteExact()
    {
        // Default settings: the settings model wins over the page's "VIREL CP".
        QCOMPARE(buildLabelJob(LabelFamily::TarnV3, settingsWithPassword(), device(), 2).text, tarnV3Job);

        // The legacy encoder's fonts and sizes are fixed whatever the settings hold.
        LabelSettings odd = settingsWithPassword();
        // These values differ from what the expected job holds, so a setting leaking into this
        // layout would change the bytes. The password is the one setting that still shows in the
        // text. The count of 4 leaves the text alone too; it affects the number of posts.
        odd.bodySize = 9;
        odd.modelSize = 10;
        odd.titleSize = 11;
        odd.fontName = QStringLiteral("Tahoma");
        odd.manufactor = QStringLiteral("ACME");
        odd.model = QStringLiteral("X");
        QCOMPARE(buildLabelJob(LabelFamily::TarnENC, odd, device(), 4).text, tarnEncJob);
    }

    // Keys func2 to func12 are the left half of a label and func13 to func24 the right half. Up to
    // func10 a row's twin lies 11 keys further on: func3 and func14 are the model, func4 and
    // func15 the input, func5 and func16 the address, func7 and func18 the password.
    void fillsEachFamilysRows_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("settingsModel");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QString ip = QStringLiteral("192.168.11.102");
        const QString url = QStringLiteral("https://192.168.11.102");
        const QString virel = QStringLiteral("VIREL");
        // The values are streamed in the order and with the types of the addColumn calls above,
        // which Qt Test requires. The family travels as an int and is cast back in the test.
        auto row = [&](const char* name, LabelFamily family, const QString& address, const QString& model,
                       const char* key, const char* expected) {
            QTest::newRow(name) << int(family) << address << model << QString::fromLatin1(key)
                                << QString::fromUtf8(expected);
        };
        // device() supplies VIREL CP as the page model, and it prints here only because the
        // settings model is empty. With VIREL in the settings the same row reads Model: VIREL, as
        // the v3 job above shows.
        row("v3 page model once the setting is emptied", LabelFamily::TarnV3, ip, QString(), "func14",
            "Model: VIREL CP");
        row("obel input", LabelFamily::HtnObel, ip, virel, "func4", "Input: 220VAC/50Hz");
        row("sarn input", LabelFamily::HtnSarn, ip, virel, "func15", "Input: 12VDC/1A");
        row("sarn short right login", LabelFamily::HtnSarn, ip, virel, "func18", "Pass: pw1");
        // This family takes its model from the settings, whereas the v2 and brask rows below print
        // the page's VIREL CP although the settings hold VIREL.
        row("enc v3 model from settings", LabelFamily::EncV3, ip, virel, "func3", "Model: VIREL");
        row("enc v3 left address plain", LabelFamily::EncV3, ip, virel, "func5", "192.168.11.102");
        row("enc v3 right address", LabelFamily::EncV3, ip, virel, "func16", "IP: 192.168.11.102");
        row("enc v3 long right login", LabelFamily::EncV3, ip, virel, "func18", "Password: pw1");
        row("v2 page model", LabelFamily::TarnV2, ip, virel, "func3", "Model: VIREL CP");
        row("v2 left host of a url", LabelFamily::TarnV2, url, virel, "func5", "IP: 192.168.11.102:81");
        row("v2 right whole url", LabelFamily::TarnV2, url, virel, "func16", "IP: https://192.168.11.102:81");
        row("v2 left bare address", LabelFamily::TarnV2, ip, virel, "func5", "IP: 192.168.11.102:81");
        row("v2 right bare address", LabelFamily::TarnV2, ip, virel, "func16", "IP: 192.168.11.102:81");
        row("v2 title", LabelFamily::TarnV2, ip, virel, "func13", "QUILLA");
        row("brask address", LabelFamily::HtnBrask, ip, virel, "func16", "IP: 192.168.11.102");
        row("brask page model", LabelFamily::HtnBrask, ip, virel, "func14", "Model: VIREL CP");
    }

    void fillsEachFamilysRows()
    {
        QFETCH(int, family);
        QFETCH(QString, address);
        QFETCH(QString, settingsModel);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        LabelSettings settings = settingsWithPassword();
        // Set even when empty, because an empty model is a case of its own: it lets the page model
        // through in the families that otherwise prefer the settings.
        settings.model = settingsModel;
        const LabelJob job = buildLabelJob(LabelFamily(family), settings, device(address), 2);
        QCOMPARE(rowText(job, key.toStdString()), expected);
    }

    void fontsAndSizesFollowTheSettings()
    {
        // Each size differs from its default, 18 for 16, 22 for 20 and 33 for 30, so a row that
        // ignored the settings would stand out. The three families built below differ in which of
        // these values they follow.
        LabelSettings settings = settingsWithPassword();
        settings.bodySize = 18;
        settings.modelSize = 22;
        settings.titleSize = 33;
        settings.fontName = QStringLiteral("Tahoma");
        settings.manufactor = QString();

        const LabelJob brask = buildLabelJob(LabelFamily::HtnBrask, settings, device(), 2);
        // The title font is the settings font with Black added, so Tahoma becomes Tahoma Black at
        // title size 33, while the model row uses plain Tahoma at 22. The false and true flags
        // matter in the comparison, since JSON false does not equal 0.
        QCOMPARE(rowArguments(brask, "func2"),
            OrderedJson::parse(R"(["QUILLA",5,15,"Tahoma Black",33,0,0,0,0,0])"));
        QCOMPARE(rowArguments(brask, "func14"),
            OrderedJson::parse(R"(["Model: VIREL CP",560,75,"Tahoma",22,0,false,true,false,true])"));

        // An empty manufacturer setting prints QUILLA; the encoder v3's left serial keeps the body size.
        const LabelJob enc = buildLabelJob(LabelFamily::EncV3, settings, device(), 2);
        QCOMPARE(rowText(enc, "func2"), QStringLiteral("QUILLA"));
        // The size follows the settings, 18, but the font stays Roboto although the settings name
        // Tahoma.
        QCOMPARE(rowArguments(enc, "func12"),
            OrderedJson::parse(R"(["S/N:TARN0001",245,280,"Roboto",18,0,0,0,0,0])"));

        const LabelJob v2 = buildLabelJob(LabelFamily::TarnV2, settings, device(), 2);
        // In this layout too the title takes its size from the settings while the font name, Arial
        // Black, stays fixed.
        QCOMPARE(
            rowArguments(v2, "func2"), OrderedJson::parse(R"(["QUILLA",5,15,"Arial Black",33,0,0,0,0,0])"));
    }

    void homeLabelCarriesTheDialogFields()
    {
        // The manufacturer and model are set to a marker text to show that the Home label takes
        // title, model and input from the request instead. Its address is printed as given, with
        // no IP: in front and no port behind.
        LabelSettings settings = settingsWithPassword();
        settings.manufactor = QStringLiteral("ignored");
        settings.model = QStringLiteral("ignored");
        const LabelRequest request { QStringLiteral("TARN9"), QStringLiteral("1"), QStringLiteral("2"),
            QStringLiteral("https://192.168.11.102"), QStringLiteral("VIREL-ENC"), QStringLiteral("12VDC/1A"),
            QStringLiteral("Công ty \"A\"") };
        const LabelJob job = buildLabelJob(LabelFamily::Home, settings, request, 4);
        QCOMPARE(rowText(job, "func2"), QStringLiteral("Công ty \"A\""));
        QCOMPARE(rowText(job, "func14"), QStringLiteral("Model: VIREL-ENC"));
        QCOMPARE(rowText(job, "func15"), QStringLiteral("Input: 12VDC/1A"));
        QCOMPARE(rowText(job, "func16"), QStringLiteral("https://192.168.11.102"));
        QCOMPARE(rowText(job, "func17"), QStringLiteral("User: admin"));
        QVERIFY(job.text.contains("[\"Công ty \\\"A\\\"\",5,15,"));
        // The Home label is posted once even for a count of 4, and it asks for neither the job nor
        // the font line to be logged.
        QCOMPARE(job.posts, 1);
        QVERIFY(!job.logsJob);
        QVERIFY(!job.fontLogLine);
    }

    void postsAndLogLinesByFamily_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("postsForFour");
        QTest::addColumn<QString>("fontLog");
        // The numbers are the default body, model and title sizes, followed by the model text that
        // the label prints.
        const QString v3Line = QStringLiteral(">>>>> PRINT font:16-20-30 model:VIREL");
        QTest::newRow("v3") << int(LabelFamily::TarnV3) << 2 << v3Line;
        QTest::newRow("obel") << int(LabelFamily::HtnObel) << 2 << v3Line;
        QTest::newRow("sarn") << int(LabelFamily::HtnSarn) << 2 << v3Line;
        QTest::newRow("enc v3") << int(LabelFamily::EncV3) << 2 << v3Line;
        QTest::newRow("brask logs the page model")
            << int(LabelFamily::HtnBrask) << 2 << QStringLiteral(">>>>> PRINT font:16-20-30 model:VIREL CP");
        // An empty expected line stands for a job without a font log line, because the test
        // replaces a missing value with an empty string.
        QTest::newRow("v2 posts once") << int(LabelFamily::TarnV2) << 1 << QString();
        QTest::newRow("legacy encoder") << int(LabelFamily::TarnENC) << 2 << QString();
    }

    void postsAndLogLinesByFamily()
    {
        QFETCH(int, family);
        QFETCH(int, postsForFour);
        QFETCH(QString, fontLog);
        const LabelSettings settings = settingsWithPassword();
        // For families that repeat the job, the posts are half the count rounded down: 2 and 3
        // give one post, 4 gives two. Each job already draws two label halves.
        QCOMPARE(buildLabelJob(LabelFamily(family), settings, device(), 2).posts, 1);
        QCOMPARE(buildLabelJob(LabelFamily(family), settings, device(), 3).posts, 1);
        const LabelJob job = buildLabelJob(LabelFamily(family), settings, device(), 4);
        QCOMPARE(job.posts, postsForFour);
        QCOMPARE(job.fontLogLine.value_or(QString()), fontLog);
        QVERIFY(job.logsJob);
        // The logged form never carries the password.
        QVERIFY(!job.maskedText.contains(QStringLiteral("pw1")));
        // The mask is eight stars for a three-letter password, so its length does not show either.
        // The text that is posted must still hold the real password, which the next check
        // confirms.
        QVERIFY(job.maskedText.contains(QStringLiteral("\"Password: ********\"")));
        QVERIFY(job.text.contains("pw1"));
    }

    void pageModelRules_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("ioControl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "VIREL"
                               << "v3.1.0" << 0 << "VIREL";
        // A version holding cp or CP turns VIREL into VIREL CP. The match is on those two
        // spellings, so Cp3 changes nothing.
        QTest::newRow("cp firmware") << "VIREL"
                                     << "v3.1.0-cp" << 0 << "VIREL CP";
        QTest::newRow("CP firmware, io on stays CP") << "VIREL"
                                                     << "CP-3.1" << 1 << "VIREL CP";
        QTest::newRow("Cp is not cp") << "VIREL-ENC"
                                      << "Cp3" << 0 << "VIREL-ENC";
        // Values above zero count as on, here 2 and elsewhere 1, while 0 and -1 count as off. On
        // turns both VIREL and VIREL-ENC into VIREL-CT, but leaves VIREL CP as it is.
        QTest::newRow("io on") << "VIREL"
                               << "v3" << 2 << "VIREL-CT";
        QTest::newRow("io -1 is off") << "VIREL"
                                      << "v3" << -1 << "VIREL";
        QTest::newRow("encoder io on") << "VIREL-ENC"
                                       << "" << 1 << "VIREL-CT";
    }

    void pageModelRules()
    {
        QFETCH(QString, start);
        QFETCH(QString, version);
        QFETCH(int, ioControl);
        QFETCH(QString, expected);
        // The version rule runs first and the io rule works on its result. For CP-3.1 with io 1,
        // VIREL first becomes VIREL CP, which the io rule then keeps.
        QCOMPARE(modelTextForIoControl(modelTextForVersion(start, version), ioControl), expected);
        // Whatever the page worked out, a filled settings model wins, and an empty one gives way
        // to the page text.
        QCOMPARE(labelModelText(QStringLiteral("VIREL"), expected), QStringLiteral("VIREL"));
        QCOMPARE(labelModelText(QString(), expected), expected);
    }
};

// Gives the tests a main with a QCoreApplication and no GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLabelJob)
#include "test_label_job.moc"
