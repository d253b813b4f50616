#include "platform/http_client.h"
#include "platform/log_secrets.h"
#include "platform/shell_quote.h"

#include <QRegularExpression>
#include <QtTest>

#include <nlohmann/json.hpp>

namespace {

// A text as a JSON writer puts it inside a string, the quotes left off; with `ascii`, every
// character past ASCII as "\u" escapes, as some device firmwares write it.
QString jsonEscaped(const QString& text, bool ascii = false)
{
    const QString dumped
        = QString::fromStdString(nlohmann::ordered_json(text.toStdString()).dump(-1, ' ', ascii));
    return dumped.mid(1, dumped.size() - 2);
}

// The text inside a JSON text carried in a JSON string, as the IoT envelope carries its command.
QString jsonEscapedTwice(const QString& text, bool ascii = false)
{
    return jsonEscaped(QLatin1Char('"') + jsonEscaped(text, ascii) + QLatin1Char('"')).mid(2).chopped(2);
}

// "%" escapes written with lower-case hex digits.
QString lowerHex(QString text)
{
    static const QRegularExpression escape(QStringLiteral("%[0-9A-F]{2}"));
    QRegularExpressionMatchIterator it = escape.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        text.replace(match.capturedStart(), 3, match.captured().toLower());
    }
    return text;
}

QString base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

log_secrets::Secrets secretsOf(const QStringList& values, const QStringList& logins)
{
    log_secrets::Secrets secrets { values, {} };
    for (const QString& login : logins)
        secrets.logins.append({ login.section(u':', 0, 0), login.section(u':', 1) });
    return secrets;
}

} // namespace

class TestLogSecrets : public QObject {
    Q_OBJECT
private slots:
    // Each form a held value takes, made by the writers that make it, is masked whole in a line;
    // the text around it stays.
    void masksEveryFormOfAHeldValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("form");
        const QString blank = QStringLiteral("2024 Qspring");
        const QString slash = QStringLiteral("Qmy /Qpw");
        const QString at = QStringLiteral("Qpa@Qss Qword");
        const QString quote = QStringLiteral("QXa'QXb");
        const QString escapes = QStringLiteral("Q\"x\\y/z\tw");
        const QString vietnamese = QStringLiteral("mật khẩu-7");
        const QString astral = QStringLiteral("pw\U0001F600x12");
        const auto query
            = [](const QString& text) { return QString::fromLatin1(http::encodeQueryComponent(text)); };
        const auto form
            = [](const QString& text) { return QString::fromLatin1(http::encodeFormComponent(text)); };
        const auto shell = [](const QString& text) { return shellQuote(text).mid(1).chopped(1); };

        QTest::newRow("as is") << blank << blank;
        QTest::newRow("as is, / and @") << at << at;
        QTest::newRow("query style") << blank << query(blank);
        QTest::newRow("form style") << blank << form(blank);
        QTest::newRow("form style, /") << slash << form(slash);
        QTest::newRow("lower-case hex") << at << lowerHex(query(at));
        QTest::newRow("only some escaped") << at << QStringLiteral("Qpa%40Qss Qword");
        QTest::newRow("not ASCII, percent") << vietnamese << query(vietnamese);
        QTest::newRow("not ASCII, lower-case hex") << vietnamese << lowerHex(form(vietnamese));
        QTest::newRow("JSON") << escapes << jsonEscaped(escapes);
        QTest::newRow("JSON, escaped slash") << escapes << QStringLiteral("Q\\\"x\\\\y\\/z\\tw");
        QTest::newRow("JSON, ASCII only") << vietnamese << jsonEscaped(vietnamese, true);
        QTest::newRow("JSON twice") << escapes << jsonEscapedTwice(escapes);
        QTest::newRow("JSON twice, ASCII only") << vietnamese << jsonEscapedTwice(vietnamese, true);
        QTest::newRow("JSON twice, escaped slash")
            << escapes << QStringLiteral("Q\\\\\\\"x\\\\\\\\y\\\\\\/z\\\\tw");
        QTest::newRow("shell") << quote << shell(quote);
        QTest::newRow("shell, in JSON") << quote << jsonEscaped(shell(quote));
        QTest::newRow("astral, as is") << astral << astral;
        QTest::newRow("astral, percent") << astral << query(astral);
        QTest::newRow("astral, JSON ASCII only") << astral << jsonEscaped(astral, true);
    }
    void masksEveryFormOfAHeldValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, form);
        const log_secrets::Matcher matcher(secretsOf({ value }, {}));
        QCOMPARE(matcher.masked(QStringLiteral("at ") + form + QStringLiteral(" end")),
            QStringLiteral("at ******** end"));
    }

    // Which values are masked, and how the stretches they cover are joined.
    void masksHeldValuesOnly_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("logins"); // "user:password"
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("logged");
        const QStringList none;
        QTest::newRow("base64 of a login")
            << none << QStringList { QStringLiteral("admin:Dv9pass") }
            << QStringLiteral("Authorization: Basic ") + base64(QStringLiteral("admin:Dv9pass"))
            << QStringLiteral("Authorization: Basic ********");
        // "YWRtaW46S3E3L3Bhc3M/", its "/" escaped as some JSON writers do.
        QTest::newRow("base64 of a login, JSON-escaped") << none
                                                         << QStringList { QStringLiteral("admin:Kq7/pass?") }
                                                         << QStringLiteral("{\"a\":\"")
                + base64(QStringLiteral("admin:Kq7/pass?"))
                      .replace(QStringLiteral("/"), QStringLiteral("\\/"))
                + u'"' << QStringLiteral("{\"a\":\"********\"");
        QTest::newRow("a user name stands") << none << QStringList { QStringLiteral("admin:Dv9pass") }
                                            << QStringLiteral("POST /admin/devices as admin")
                                            << QStringLiteral("POST /admin/devices as admin");
        QTest::newRow("under six characters")
            << QStringList { QStringLiteral("12345"), QStringLiteral("pw \U0001F600x") }
            << QStringList { QStringLiteral("admin:2024x") }
            << QStringLiteral("port 12345, pw \U0001F600x, ") + base64(QStringLiteral("admin:2024x"))
            << QStringLiteral("port 12345, pw \U0001F600x, ") + base64(QStringLiteral("admin:2024x"));
        QTest::newRow("six characters") << QStringList { QStringLiteral("Q2024x") } << none
                                        << QStringLiteral("a Q2024x b") << QStringLiteral("a ******** b");
        QTest::newRow("every occurrence")
            << QStringList { QStringLiteral("Qs3cret") } << none << QStringLiteral("Qs3cret x Qs3cre Qs3cret")
            << QStringLiteral("******** x Qs3cre ********");
        QTest::newRow("overlapping values")
            << QStringList { QStringLiteral("abcdef1"), QStringLiteral("ef1ghij") } << none
            << QStringLiteral("<abcdef1ghij>") << QStringLiteral("<********>");
        QTest::newRow("adjacent occurrences")
            << QStringList { QStringLiteral("Qs3cret") } << none << QStringLiteral("Qs3cretQs3cret.")
            << QStringLiteral("********.");
        QTest::newRow("a longer value over a shorter one")
            << QStringList { QStringLiteral("Qs3cret"), QStringLiteral("Qs3cret-long") } << none
            << QStringLiteral("(Qs3cret-long)") << QStringLiteral("(********)");
        QTest::newRow("a start that goes nowhere") << QStringList { QStringLiteral("\"Qs3cret") } << none
                                                   << QStringLiteral("\\\\\\\\\\\\\\\"Qs3cre %22Qs3cret")
                                                   << QStringLiteral("\\\\\\\\\\\\\\\"Qs3cre ********");
        // Long runs of what a form may start with: each place of a run is a candidate, and each is
        // read no further than a form reaches. Held values starting with punctuation, a letter
        // past ASCII, a blank, a backslash and a quote.
        const QString run(20000, u'\\');
        const QString hash = QStringLiteral("#Dv9pass-2024");
        const QString city = QStringLiteral("Đà Nẵng 2024");
        const QString blank = QStringLiteral(" Qspring 2024");
        const QString mask = QStringLiteral("********");
        QTest::newRow("a run of backslashes, nothing held in it")
            << QStringList { hash, city, blank, QStringLiteral("Dv9pass-2024"), QStringLiteral("\\Qs3cret") }
            << QStringList { QStringLiteral("admin:") + city } << run + run << run + run;
        QTest::newRow("a run of backslashes around punctuation first")
            << QStringList { hash } << none << run + hash + run << run + mask + run;
        QTest::newRow("a run of backslashes, a letter past ASCII first, JSON twice")
            << QStringList { city } << none << run + jsonEscapedTwice(city, true) + run << run + mask + run;
        QTest::newRow("a run of backslashes, a blank first, percent-encoded")
            << QStringList { blank } << none << run + QStringLiteral("%20Qspring%202024") + run
            << run + mask + run;
        QTest::newRow("a run of backslashes before a quote, JSON twice")
            << QStringList { QStringLiteral("\"Qs3cret") } << none << run + QStringLiteral("\"Qs3cret")
            << QString(run.size() - 3, u'\\') + mask;
        // The longest form stands behind four backslashes.
        QTest::newRow("a run of backslashes before a value that starts with one")
            << QStringList { QStringLiteral("\\Qs3cret") } << none << run + QStringLiteral("Qs3cret")
            << QString(run.size() - 4, u'\\') + mask;
        QTest::newRow("a run of percent signs")
            << QStringList { hash } << none << QString(20000, u'%') + QStringLiteral("%23Dv9pass-2024")
            << QString(20000, u'%') + mask;
        QTest::newRow("a run of quotes")
            << QStringList { QStringLiteral("\"Qs3cret") } << none
            << QString(20000, u'"') + QStringLiteral("Qs3cret") << QString(19999, u'"') + mask;
        QTest::newRow("a run of escaped quotes")
            << QStringList { QStringLiteral("\"Qs3cret") } << none
            << QStringLiteral("\\\"").repeated(10000) + QStringLiteral("Qs3cret")
            << QStringLiteral("\\\"").repeated(9999) + mask;
        QTest::newRow("a run of shell-quoted quotes")
            << QStringList { QStringLiteral("'Qs3cret") } << none
            << QStringLiteral("'\\''").repeated(5000) + QStringLiteral("Qs3cret")
            << QStringLiteral("'\\''").repeated(4999) + mask;
        QTest::newRow("a run of blanks")
            << QStringList { blank } << none << QString(20000, u' ') + QStringLiteral("Qspring 2024")
            << QString(19999, u' ') + mask;
        QTest::newRow("a run of plus signs")
            << QStringList { blank } << none << QString(20000, u'+') + QStringLiteral("Qspring+2024")
            << QString(19999, u'+') + mask;
        QTest::newRow("nothing held stands")
            << QStringList { QStringLiteral("Qs3cret") } << none << QStringLiteral("GET /index.json 200")
            << QStringLiteral("GET /index.json 200");
    }
    void masksHeldValuesOnly()
    {
        QFETCH(QStringList, values);
        QFETCH(QStringList, logins);
        QFETCH(QString, line);
        QFETCH(QString, logged);
        const log_secrets::Matcher matcher(secretsOf(values, logins));
        const QString shown = matcher.masked(line);
        QCOMPARE(shown, logged);
        // A line with nothing to mask is handed back, not copied.
        if (line == logged)
            QCOMPARE(shown.constData(), line.constData());
    }

    // A holder's set replaces its last one whole; the others' stay.
    void eachHolderReplacesItsOwn()
    {
        using log_secrets::Holder;
        const auto shown = [](const QString& line) {
            const std::shared_ptr<const log_secrets::Matcher> held = log_secrets::held();
            return held ? held->masked(line) : line;
        };
        const QString line = QStringLiteral("Old-pass1 New-pass2 tok-123456");
        QVERIFY(!log_secrets::held());
        log_secrets::hold(Holder::SettingRecord, { { QStringLiteral("Old-pass1") }, {} });
        QCOMPARE(shown(line), QStringLiteral("******** New-pass2 tok-123456"));
        log_secrets::hold(Holder::SettingRecord, { { QStringLiteral("New-pass2") }, {} });
        log_secrets::hold(Holder::AdminLogin, { { QStringLiteral("tok-123456") }, {} });
        QCOMPARE(shown(line), QStringLiteral("Old-pass1 ******** ********"));
        log_secrets::hold(Holder::SettingRecord, {});
        QCOMPARE(shown(line), QStringLiteral("Old-pass1 New-pass2 ********"));
        log_secrets::hold(Holder::AdminLogin, { { QStringLiteral("short") }, {} });
        QVERIFY(!log_secrets::held());
        log_secrets::hold(Holder::AdminLogin, {});
    }
};

QTEST_GUILESS_MAIN(TestLogSecrets)
#include "test_log_secrets.moc"
