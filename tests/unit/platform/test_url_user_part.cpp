// The user part of a URL as both readers see it: the log's mask and the settings dialog's taking
// of a typed source password. Each URL goes through both, so they cannot disagree.

#include "platform/http_client.h"
#include "platform/log_mask.h"
#include "platform/streamback_url.h"

#include <QtTest>

class TestUrlUserPart : public QObject {
    Q_OBJECT
private slots:
    void bothReadersTakeTheWholePassword_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("maskQuery");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("taken"); // the URL takePassword leaves
        QTest::addColumn<QString>("password"); // and the password it takes, decoded
        QTest::addColumn<QString>("typed"); // that password as written, where it differs
        const auto row = [](const char* name, const char* url, bool maskQuery, const char* logged,
                             const char* taken, const char* password, const char* typed = "") {
            QTest::newRow(name) << QString::fromUtf8(url) << maskQuery << QString::fromUtf8(logged)
                                << QString::fromUtf8(taken) << QString::fromUtf8(password)
                                << QString::fromUtf8(typed);
        };
        const char* masked = "icecast://source:********@host:1724/live";
        const char* bare = "icecast://source@host:1724/live";
        // A raw "/", "?", "#" in the password cuts the authority short: it runs to the last "@"
        // before a host.
        row("/", "icecast://source:ab/cd@host:1724/live", false, masked, bare, "ab/cd");
        row("?", "icecast://source:ab?cd@host:1724/live", true, "icecast://source:********", bare, "ab?cd");
        row("#", "icecast://source:ab#cd@host:1724/live", false, masked, bare, "ab#cd");
        row("@", "icecast://source:ab@cd@host:1724/live", false, masked, bare, "ab@cd");
        row(":", "icecast://source:ab:cd@host:1724/live", false, masked, bare, "ab:cd");
        row("all at once", "icecast://source:a/b?c#d@e:f@host:1724/live", true, "icecast://source:********",
            bare, "a/b?c#d@e:f");
        row("@ before a /", "icecast://source:ab@/cd@host:1724/live", false, masked, bare, "ab@/cd");
        row("not ASCII", "icecast://source:mật/khẩu@host:1724/live", false, masked, bare, "mật/khẩu");
        row("query after a ? in the password", "https://u:pa?ss@h:8/p?sig=1", true, "https://u:********",
            "https://u@h:8/p?sig=1", "pa?ss");
        // As URLs are read: the authority's last "@" ends the user part, its first ":" starts the
        // password.
        row("escapes decode", "icecast://source:p%40ss%3Aw%2Frd@h.test:1724/m", false,
            "icecast://source:********@h.test:1724/m", "icecast://source@h.test:1724/m", "p@ss:w/rd",
            "p%40ss%3Aw%2Frd");
        row("% without two hex digits", "icecast://source:50%off@host:1724/live", false, masked, bare,
            "50%off");
        row("escapes that are not UTF-8", "icecast://source:a%FFb@host:1724/live", false, masked, bare,
            "a%FFb");
        row("IP literal, no path", "icecast://source:ab@cd@[::1]:1724", false,
            "icecast://source:********@[::1]:1724", "icecast://source@[::1]:1724", "ab@cd");
        row("blanks around", " icecast://source:ab/cd@host:1724/live ", false,
            " icecast://source:********@host:1724/live ", bare, "ab/cd");
        row("blanks around, no path", " icecast://source:secret@host:1724 ", false,
            " icecast://source:********@host:1724 ", "icecast://source@host:1724", "secret");
        row("line end after", "icecast://source:secret@host:1724\n", false,
            "icecast://source:********@host:1724\n", "icecast://source@host:1724", "secret");
        row("host not ASCII", "mqtt://u:secret@höst.example:1883", false,
            "mqtt://u:********@höst.example:1883", "mqtt://u@höst.example:1883", "secret");
        row("host with _ and +", "icecast://source:secret@my_host+1:1724/live", false,
            "icecast://source:********@my_host+1:1724/live", "icecast://source@my_host+1:1724/live",
            "secret");
        row("empty port", "mqtt://u:secret@host:/x", false, "mqtt://u:********@host:/x", "mqtt://u@host:/x",
            "secret");
        row("@ in the user name", "icecast://me@example.com:secret@host:1724/live", false,
            "icecast://me@example.com:********@host:1724/live", "icecast://me@example.com@host:1724/live",
            "secret");
        row("tab and line ends around", "\ticecast://source:secret@host:1724/live\r\n", false,
            "\ticecast://source:********@host:1724/live\r\n", bare, "secret");
        row("mistyped scheme", "1cecast://source:secret@host:1724/live", false,
            "1cecast://source:********@host:1724/live", "1cecast://source@host:1724/live", "secret");
        row("a doubled @", "icecast://source:secret@@host:1724/live", false, masked, bare, "secret@");
        // The log masks to the last "@" whatever it is followed by: a path is masked too.
        row("@ in the path and fragment", "icecast://source:secret@host:1724/pa@th#f@x", false,
            "icecast://source:********@x", "icecast://source@host:1724/pa@th#f@x", "secret");
        row("@ in the query", "icecast://source:secret@host:1724/live?contact=ops@radio.example", false,
            "icecast://source:********@radio.example",
            "icecast://source@host:1724/live?contact=ops@radio.example", "secret");
        // Nothing to take: the URL comes back as typed.
        row("no password", bare, true, bare, bare, "");
        row("empty password", "icecast://source:@host:1724/live", false, masked,
            "icecast://source:@host:1724/live", "");
        row("@ in the path, no user part", "icecast://host:1724/live@128k", false,
            "icecast://host:********@128k", "icecast://host:1724/live@128k", "");
        row("port, @ in the query", "https://h:9000/b/f?GoogleAccessId=svc@proj.iam.example.com&Expires=1",
            false, "https://h:********@proj.iam.example.com&Expires=1",
            "https://h:9000/b/f?GoogleAccessId=svc@proj.iam.example.com&Expires=1", "");
        row("port, @ in the query, masked", "https://h:9000/b/f?id=svc@proj.example.com&x=1", true,
            "https://h:********", "https://h:9000/b/f?id=svc@proj.example.com&x=1", "");
        row("@ in the path", "https://h/a:b@c", false, "https://h/a:********@c", "https://h/a:b@c", "");
        row("blanks around, no user part", " icecast://host:1724/live ", false, " icecast://host:1724/live ",
            "icecast://host:1724/live", "");
        row("blank after, no password", "icecast://source@host:1724 ", false, "icecast://source@host:1724 ",
            "icecast://source@host:1724", "");
        // "user:" cut short by a raw "/", "?" or "#" with an "@" after it: no host with an empty
        // port, a password that starts with one of them, taken whole.
        row("/ right after user:", "icecast://source:/pZw@host:1724/live", false, masked, bare, "/pZw");
        row("? right after user:", "icecast://source:?pZw@host:1724/live", false, masked, bare, "?pZw");
        row("# right after user:", "icecast://source:#pZw@host:1724/live", false, masked, bare, "#pZw");
        // Without a ":" in the user part there is no password, so a mistyped port moves no host.
        // The log masks from the first "@" where a "/" between it and the last one may have cut a
        // password short.
        row("port typo, @ in the path", "icecast://source@host:17a4/live@128k", false,
            "icecast://source@********@128k", "icecast://source@host:17a4/live@128k", "");
    }
    void bothReadersTakeTheWholePassword()
    {
        QFETCH(QString, url);
        QFETCH(bool, maskQuery);
        QFETCH(QString, logged);
        QFETCH(QString, taken);
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QCOMPARE(log_mask::maskedUrl(url, maskQuery), logged);
        const streamback::TypedUrl took = streamback::takePassword(url);
        QVERIFY(took.readable);
        QCOMPARE(took.url, taken);
        QCOMPARE(took.password, password);
        if (password.isEmpty())
            return;

        // No form of the password is left in what is logged or stored.
        const QString encoded = QString::fromLatin1(http::encodeQueryComponent(password));
        for (const QString& form : { typed.isEmpty() ? password : typed, password, encoded }) {
            QVERIFY2(!logged.contains(form), qPrintable(form));
            QVERIFY2(!took.url.contains(form), qPrintable(form));
        }
        // The source URL a device gets, the password put back encoded, reads the same way.
        if (!took.url.startsWith(QLatin1String("icecast://")))
            return;
        const QString source = streamback::withSourcePassword(took.url, took.password);
        QCOMPARE(streamback::takePassword(source).url, took.url);
        QCOMPARE(streamback::takePassword(source).password, password);
        QVERIFY(!log_mask::maskedUrl(source, false).contains(encoded));
    }

    // A password may be there, but no host follows it in either reading: nothing is taken, and
    // the log still masks it.
    void unreadableUrlsAreLeftAsTyped_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::newRow("port not a number") << QStringLiteral("icecast://source:secret@host:abc/live")
                                           << QStringLiteral("icecast://source:********@host:abc/live");
        QTest::newRow("blank in the host") << QStringLiteral("icecast://source:a/b@ho st:1724/live")
                                           << QStringLiteral("icecast://source:********@ho st:1724/live");
        QTest::newRow("no host") << QStringLiteral("icecast://source:a/b@/live")
                                 << QStringLiteral("icecast://source:********@/live");
        QTest::newRow("negative port") << QStringLiteral("icecast://source:secret@host:-1/live")
                                       << QStringLiteral("icecast://source:********@host:-1/live");
        QTest::newRow("blank before the host") << QStringLiteral("icecast://source:secret@ host:1724/live")
                                               << QStringLiteral("icecast://source:********@ host:1724/live");
        QTest::newRow("only @ after a /")
            << QStringLiteral("icecast://u:p/@@@") << QStringLiteral("icecast://u:********@");
        QTest::newRow("two ports") << QStringLiteral("mqtt://u:secret@host:1883:1884")
                                   << QStringLiteral("mqtt://u:********@host:1883:1884");
    }
    void unreadableUrlsAreLeftAsTyped()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        const streamback::TypedUrl took = streamback::takePassword(url);
        QVERIFY(!took.readable);
        QCOMPARE(took.url, url);
        QCOMPARE(took.password, QString());
        QCOMPARE(log_mask::maskedUrl(url, false), logged);
        // Nor is a password put in where no reader would find it again.
        QCOMPARE(streamback::withSourcePassword(url, QStringLiteral("pw")), url);
        QVERIFY(!streamback::usable(url, QStringLiteral("pw")));
    }

    // Readable, but no device could be given the URL with a password: no host after the user
    // part, or no icecast scheme to put one in. withSourcePassword leaves them without one.
    void urlsNoDeviceCanBeGivenAreNotUsable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("port typo") << QStringLiteral("icecast://source@host:17a4/live");
        QTest::newRow("port typo, @ in the path") << QStringLiteral("icecast://source@host:17a4/live@128k");
        QTest::newRow("scheme with two colons") << QStringLiteral("icecast:://source@host:1724/live");
        QTest::newRow("three slashes") << QStringLiteral("icecast:///source:pZw@host:1724/live");
        QTest::newRow("no //") << QStringLiteral("icecast:source:pZw@host:1724/live");
        QTest::newRow("no host") << QStringLiteral("icecast://source@/live");
        QTest::newRow("mistyped scheme") << QStringLiteral("1cecast://source@host:1724/live");
        QTest::newRow("not icecast") << QStringLiteral("http://source@host:8000/live");
    }
    void urlsNoDeviceCanBeGivenAreNotUsable()
    {
        QFETCH(QString, url);
        const streamback::TypedUrl took = streamback::takePassword(url);
        QVERIFY(!streamback::usable(took.url, QStringLiteral("pw")));
        QVERIFY(!streamback::usable(took.url, QString()));
        QVERIFY(!streamback::withSourcePassword(took.url, QStringLiteral("pZw-new")).contains(u"pZw-new"));
    }

    // What a device gets: the password put back where the device reads it, the rest as stored.
    void sourcePasswordGoesBackIntoTheUserPart_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sent");
        QTest::newRow("user part") << QStringLiteral("icecast://source@h:1724/m")
                                   << QStringLiteral("icecast://source:p%2Fw@h:1724/m");
        QTest::newRow("no user part")
            << QStringLiteral("icecast://h:1724/m") << QStringLiteral("icecast://:p%2Fw@h:1724/m");
        QTest::newRow("empty password") << QStringLiteral("icecast://source:@h:1724/m")
                                        << QStringLiteral("icecast://source:p%2Fw@h:1724/m");
        QTest::newRow("upper-case scheme") << QStringLiteral("ICECAST://source@h:1724/m")
                                           << QStringLiteral("ICECAST://source:p%2Fw@h:1724/m");
        QTest::newRow("blanks around") << QStringLiteral(" icecast://source@h:1724/m \r\n")
                                       << QStringLiteral("icecast://source:p%2Fw@h:1724/m");
        QTest::newRow("no user part, @ in the path")
            << QStringLiteral("icecast://h:1724/m@128k") << QStringLiteral("icecast://:p%2Fw@h:1724/m@128k");
    }
    void sourcePasswordGoesBackIntoTheUserPart()
    {
        QFETCH(QString, url);
        QFETCH(QString, sent);
        QCOMPARE(streamback::withSourcePassword(url, QStringLiteral("p/w")), sent);
        QVERIFY(streamback::usable(url, QStringLiteral("p/w")));
    }

    // Both readings of the user part, where both find a host: one reading when they agree on
    // host, port and password. takePassword's own reading stays as it is (it reads records that
    // older versions stored); the settings dialog refuses the URLs that read two ways.
    void urlsThatReadTwoWays_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("oneWay");
        const auto row
            = [](const char* url, bool oneWay) { QTest::newRow(url) << QString::fromUtf8(url) << oneWay; };
        // Host "source" with port 2024, or the password "2024/pw" before host "h.lan".
        row("icecast://source:2024/pw@h.lan:1724/m", false);
        row("icecast://source:1724?pw@h.lan:1724/m", false);
        row("icecast://source:99#pw@h.lan:1724/m", false);
        row("icecast://source:/pw@host:1724/live", false); // "source:" reads as a host, empty port
        // Host "ss" with the password "pw", or the password "pw@ss/word".
        row("icecast://source:pw@ss/word@127.0.0.20:1724/x", false);
        row("icecast://source:pw@ss?word@127.0.0.20:1724/x", false);
        // An "@" after the host: in the path, the query or the fragment.
        row("icecast://source:pw@host:1724/live?contact=ops@radio.example", false);
        row("icecast://source:pw@host:1724/live#x@y.z", false);
        row("icecast://host:1724/live@128k", false);
        row("icecast://[::1]:1724/live@128k", false);
        row(" icecast://source:2024/pw@h.lan:1724/m ", false);
        // The reading as URLs are read finds no host ("source:p"), but the password may end at
        // either "@": before "h:1724" or before "b".
        row("icecast://source:p/w@h:1724/a@b", false);
        row("icecast://source:p/w@h:1724/a%40b", true);
        // One reading.
        row("icecast://source:pw@10.0.0.5:8000/live.mp3", true);
        row("icecast://source:P@ss9w@10.0.0.5:8000/live", true);
        row("icecast://source:a/pw@host:1724/live", true); // "source:a" is no host
        row("icecast://source@10.1.2.3:1724/live", true);
        row("icecast://source@10.1.2.3:1724/live@128k", true); // no ":" in the user part: no password
        row("icecast://source:pw@[fd00::20]:1724/live", true);
        row("icecast://me@mail.example:pw@host:1724/live", true);
        row("icecast://source:pw@host:1724/live?contact=ops%40radio.example", true);
        row("icecast://host:1724/live%40128k", true);
        row("icecast://source:@127.0.0.1:1724/dorvik_test", true);
        row("icecast://source:pw@host:1724/live?x=a@b c", true); // no host after the last "@"
        row("icecast://source:a/b@host:abc/live", true); // neither finds a host: unreadable instead
        row("icecast:source:pw@host:1724/live", true);
        row("", true);
    }
    void urlsThatReadTwoWays()
    {
        QFETCH(QString, url);
        QFETCH(bool, oneWay);
        QCOMPARE(streamback::readsOneWay(url), oneWay);
    }

    void listenerUrlLeavesOutTheBlanksAround()
    {
        QCOMPARE(streamback::listenerUrl(QStringLiteral(" icecast://source@h:1724/m \r\n")),
            QStringLiteral("http://h:1724/m"));
        QCOMPARE(
            streamback::listenerUrl(QStringLiteral(" http://h:8000/m ")), QStringLiteral("http://h:8000/m"));
    }
};

QTEST_GUILESS_MAIN(TestUrlUserPart)
#include "test_url_user_part.moc"
