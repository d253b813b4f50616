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
        const auto row = [](const char* name, const char* url, bool maskQuery, const char* logged,
                             const char* taken, const char* password) {
            QTest::newRow(name) << QString::fromUtf8(url) << maskQuery << QString::fromUtf8(logged)
                                << QString::fromUtf8(taken) << QString::fromUtf8(password);
        };
        const char* masked = "icecast://source:********@host:1724/live";
        const char* bare = "icecast://source@host:1724/live";
        row("/", "icecast://source:ab/cd@host:1724/live", false, masked, bare, "ab/cd");
        row("?", "icecast://source:ab?cd@host:1724/live", true, masked, bare, "ab?cd");
        row("#", "icecast://source:ab#cd@host:1724/live", false, masked, bare, "ab#cd");
        row("@", "icecast://source:ab@cd@host:1724/live", false, masked, bare, "ab@cd");
        row(":", "icecast://source:ab:cd@host:1724/live", false, masked, bare, "ab:cd");
        row("all at once", "icecast://source:a/b?c#d@e:f@host:1724/live", true, masked, bare, "a/b?c#d@e:f");
        row("@ before a /", "icecast://source:ab@/cd@host:1724/live", false, masked, bare, "ab@/cd");
        row("escapes decode", "icecast://source:p%40ss%3Aw%2Frd@h.test:1724/m", false,
            "icecast://source:********@h.test:1724/m", "icecast://source@h.test:1724/m", "p@ss:w/rd");
        row("not ASCII", "icecast://source:mật/khẩu@host:1724/live", false, masked, bare, "mật/khẩu");
        row("IP literal, no path", "icecast://source:ab@cd@[::1]:1724", false,
            "icecast://source:********@[::1]:1724", "icecast://source@[::1]:1724", "ab@cd");
        row("blanks around", " icecast://source:ab/cd@host:1724/live ", false,
            " icecast://source:********@host:1724/live ", bare, "ab/cd");
        row("query after a ? in the password", "https://u:pa?ss@h:8/p?sig=1", true,
            "https://u:********@h:8/p?********", "https://u@h:8/p?sig=1", "pa?ss");
        // Nothing to take: the URL comes back as typed.
        row("no password", bare, true, bare, bare, "");
        row("empty password", "icecast://source:@host:1724/live", false, masked,
            "icecast://source:@host:1724/live", "");
        row("port, @ in the query", "https://h:9000/b/f?GoogleAccessId=svc@proj.iam.example.com&Expires=1",
            false, "https://h:9000/b/f?GoogleAccessId=svc@proj.iam.example.com&Expires=1",
            "https://h:9000/b/f?GoogleAccessId=svc@proj.iam.example.com&Expires=1", "");
        row("port, @ in the query, masked", "https://h:9000/b/f?id=svc@proj.example.com&x=1", true,
            "https://h:9000/b/f?********", "https://h:9000/b/f?id=svc@proj.example.com&x=1", "");
        row("@ in the path", "https://h/a:b@c", false, "https://h/a:b@c", "https://h/a:b@c", "");
    }
    void bothReadersTakeTheWholePassword()
    {
        QFETCH(QString, url);
        QFETCH(bool, maskQuery);
        QFETCH(QString, logged);
        QFETCH(QString, taken);
        QFETCH(QString, password);
        QCOMPARE(log_mask::maskedUrl(url, maskQuery), logged);
        const streamback::TypedUrl typed = streamback::takePassword(url);
        QCOMPARE(typed.url, taken);
        QCOMPARE(typed.password, password);
        if (password.isEmpty())
            return;

        // Every row's password runs from the user's ":" to the URL's last "@".
        const qsizetype start = url.indexOf(QLatin1Char(':'), url.indexOf(QLatin1String("://")) + 3) + 1;
        const QString asTyped = url.mid(start, url.lastIndexOf(QLatin1Char('@')) - start);
        const QString encoded = QString::fromLatin1(http::encodeQueryComponent(password));
        for (const QString& form : { asTyped, password, encoded }) {
            QVERIFY2(!logged.contains(form), qPrintable(form));
            QVERIFY2(!typed.url.contains(form), qPrintable(form));
        }
        // The source URL a device gets, the password put back encoded, reads the same way.
        if (!typed.url.startsWith(QLatin1String("icecast://")))
            return;
        const QString source = streamback::withSourcePassword(typed.url, typed.password);
        QCOMPARE(streamback::takePassword(source).url, typed.url);
        QCOMPARE(streamback::takePassword(source).password, password);
    }
};

QTEST_GUILESS_MAIN(TestUrlUserPart)
#include "test_url_user_part.moc"
