/*
 * Runs runProcessCli with a shell script standing in for ffplay and checks the arguments it got,
 * the log line and the error on failure. initTestCase writes the script, puts its directory first
 * on PATH and moves the current directory into the test home, so the other tests depend on it. The
 * script takes its exit code and output file from environment variables, which lets a test steer
 * it without rewriting it.
 */
#include "fakes/await_task.h"
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A stand-in ffplay first on PATH: it writes each argument NUL-terminated to $FFPLAY_ARGV_FILE and
// exits with $FFPLAY_EXIT_CODE.
class TestProcessRunner : public QObject {
    Q_OBJECT
    TestHome m_home;
    // Holds both the script and its argument file. QTemporaryDir deletes them when the test object
    // goes.
    QTemporaryDir m_bin;
    QByteArray m_oldPath;
    QString m_argvFile;

    // NUL cannot occur inside a process argument, so splitting on it keeps blanks and quotes
    // intact. A missing file gives an empty list, meaning the script did not run.
    QStringList recordedArguments() const
    {
        QFile file(m_argvFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList args = QString::fromUtf8(file.readAll()).split(QChar(u'\0'));
        // With each argument terminated, a, NUL, b, NUL splits into a, b and an empty piece, which
        // is dropped here.
        args.removeLast(); // after the last terminator
        return args;
    }

private slots:
    void initTestCase()
    {
        QFile stub(m_bin.filePath(QStringLiteral("ffplay")));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        // The file is emptied first, so a run without arguments leaves an empty file and not a
        // missing one. The exit code is 0 unless the variable is set.
        stub.write("#!/bin/sh\n"
                   ": > \"$FFPLAY_ARGV_FILE\"\n"
                   "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$FFPLAY_ARGV_FILE\"; done\n"
                   "echo 'stub says hi' >&2\n"
                   "exit \"${FFPLAY_EXIT_CODE:-0}\"\n");
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_oldPath = qgetenv("PATH");
        // Prepending makes the script win over an installed ffplay, while other commands are still
        // found.
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_oldPath);
        m_argvFile = m_bin.filePath(QStringLiteral("argv"));
        qputenv("FFPLAY_ARGV_FILE", m_argvFile.toUtf8());
        // A relative file created by a started process would land here, where a later test looks
        // for it.
        QDir::setCurrent(m_home.path());
    }

    void cleanupTestCase() { qputenv("PATH", m_oldPath); }

    void init()
    {
        // Runs before each test, so neither an exit code nor recorded arguments carry over from
        // the one before.
        qunsetenv("FFPLAY_EXIT_CODE");
        QFile::remove(m_argvFile);
    }

    void startsFfplayWithTheExactArguments()
    {
        DebugLogCapture log;
        test_support::awaitTask(runProcessCli(QStringLiteral("http://192.168.11.5:8000/stream.mp3")));
        // The order and the repeated -hide_banner are part of the check. Colons and slashes of the
        // URL carry a backslash, because a colon separates options inside an ffmpeg filter.
        const QStringList expected = {
            QStringLiteral("-hide_banner"),
            QStringLiteral("-sync"),
            QStringLiteral("audio"),
            QStringLiteral("-framedrop"),
            QStringLiteral("-nostats"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-noborder"),
            QStringLiteral("-autoexit"),
            QStringLiteral("-volume"),
            QStringLiteral("80"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("amovie='http\\:\\/\\/192.168.11.5\\:8000\\/stream.mp3',asplit=[out0][out1];"
                           "[out0]showvolume=b=4:w=500:h=100:o=v:f=0.5:ds=lin:v=1"),
        };
        QCOMPARE(recordedArguments(), expected);
        QVERIFY(log.contains(QStringLiteral("runProcessCli ffplay exit code 0: stub says hi")));
    }

    void urlTextCannotLeaveTheFilterArgument_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("inside");
        QTest::newRow("quote") << QStringLiteral("http://h/a'b") << QStringLiteral("http\\:\\/\\/h\\/a%27b");
        QTest::newRow("backslash") << QStringLiteral("http://h/a\\'")
                                   << QStringLiteral("http\\:\\/\\/h\\/a%5C%27");
        QTest::newRow("blanks") << QStringLiteral("http://h/a b\tc")
                                << QStringLiteral("http\\:\\/\\/h\\/a%20b%09c");
        QTest::newRow("command substitution")
            << QStringLiteral("http://h/$(touch pwned)';`touch pwned2`")
            << QStringLiteral("http\\:\\/\\/h\\/$(touch%20pwned)%27;`touch%20pwned2`");
    }

    void urlTextCannotLeaveTheFilterArgument()
    {
        QFETCH(QString, url);
        QFETCH(QString, inside);
        test_support::awaitTask(runProcessCli(url));
        const QStringList args = recordedArguments();
        // The same 15 arguments as for a plain URL: blanks in the text must not split it into
        // more.
        QCOMPARE(args.size(), 15);
        const QString graph = args.last();
        QVERIFY2(graph.startsWith(QStringLiteral("amovie='") + inside + QStringLiteral("',asplit=")),
            qPrintable(graph));
        // The only quotes left are the two around the URL.
        QCOMPARE(graph.count(QLatin1Char('\'')), 2);
        // Had a shell evaluated the URL, touch would have created these files in the current
        // directory.
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
        QVERIFY(!QFile::exists(QStringLiteral("pwned2")));
    }

    void failuresReachTheCaller()
    {
        DebugLogCapture log;
        qputenv("FFPLAY_EXIT_CODE", "3");
        QVERIFY_THROWS_EXCEPTION(
            ProcessError, test_support::awaitTask(runProcessCli(QStringLiteral("http://h/s"))));
        QVERIFY(log.anyStartsWith(QStringLiteral("runProcessCli ffplay exit code 3")));

        // With no ffplay to be found the start itself fails. The caller gets the same exception
        // type as for a bad exit code, and the log line tells the two apart.
        qputenv("PATH", "/nonexistent");
        QVERIFY_THROWS_EXCEPTION(
            ProcessError, test_support::awaitTask(runProcessCli(QStringLiteral("http://h/s"))));
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_oldPath);
        QVERIFY(log.anyStartsWith(QStringLiteral("runProcessCli ffplay could not start")));
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "test_process_runner.moc"
