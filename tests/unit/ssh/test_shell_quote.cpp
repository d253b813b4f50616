// The one quoting rule for text that goes into a remote shell command.

#include "platform/shell_quote.h"

#include <QProcess>
#include <QtTest>

// Each row holds a text and the exact word shellQuote() must make of it. The same text then goes
// through /bin/sh as part of a command, so a word that looks right but is read differently by a
// shell fails as well.
class TestShellQuote : public QObject {
    Q_OBJECT
private slots:
    void quotesAllButPlainTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::newRow("plain") << "dorvik"
                               << "dorvik";
        QTest::newRow("dots, dashes, underscores, digits") << "a.b_c-9"
                                                           << "a.b_c-9";
        // Empty stays empty: the save command has always sent a missing tester name this way.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("space") << "Nguyen Van"
                               << "'Nguyen Van'";
        // A single quote cannot stand inside single quotes. The word closes them, adds an escaped
        // quote and opens them again: 'it' then \' then 's'.
        QTest::newRow("quote") << "it's"
                               << "'it'\\''s'";
        QTest::newRow("only quotes") << "''"
                                     << "''\\'''\\'''";
        QTest::newRow("substitution") << "$(reboot)"
                                      << "'$(reboot)'";
        QTest::newRow("backquote") << "`id`"
                                   << "'`id`'";
        QTest::newRow("semicolon") << "x;rm -rf /"
                                   << "'x;rm -rf /'";
        QTest::newRow("newline") << "a\nreboot"
                                 << "'a\nreboot'";
        QTest::newRow("non-ASCII") << "Đức"
                                   << "'Đức'";
        // Nothing in this address is special to a shell, yet it is quoted: the slash and the colon
        // are not both among the plain characters.
        QTest::newRow("url") << "https://admin.example:8443/file/classd.pyc"
                             << "'https://admin.example:8443/file/classd.pyc'";
        QTest::newRow("url with a query") << "http://r.example/s?x=1&y=2"
                                          << "'http://r.example/s?x=1&y=2'";
    }

    void quotesAllButPlainTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QCOMPARE(shellQuote(text), word);
        // And a real shell reads it back as exactly the text.
        QProcess sh;
        // The bar marks where the text ends. An empty text adds no word at all, and printf then
        // fills %s with nothing, so the output is the bar alone.
        sh.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + shellQuote(text) });
        QVERIFY(sh.waitForFinished(5'000));
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), text + QLatin1Char('|'));
    }
};

QTEST_GUILESS_MAIN(TestShellQuote)
#include "test_shell_quote.moc"
