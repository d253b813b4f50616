// The audio test's command texts and output watcher, without a device.

#include "page/test_audio/test_audio.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The digest check and the output watcher are plain calls on strings; only the guarded start runs
// a process, inside a temporary directory of its own.
class TestAudioCommands : public QObject {
    Q_OBJECT
private slots:
    void digestMustBe64HexDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower") << QString(64, QLatin1Char('a')) << true;
        // 16 digits four times over make the 64, with capitals allowed.
        QTest::newRow("upper and digits") << QStringLiteral("0123456789ABCDEF").repeated(4) << true;
        QTest::newRow("63") << QString(63, QLatin1Char('a')) << false;
        QTest::newRow("65") << QString(65, QLatin1Char('a')) << false;
        // 64 characters long, so only the "g" can be the reason for refusing it.
        QTest::newRow("not hex") << QString(63, QLatin1Char('a')) + QLatin1Char('g') << false;
        QTest::newRow("injection") << QString(60, QLatin1Char('a')) + QStringLiteral("\";x") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void digestMustBe64HexDigits()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(test_audio::isDigest(text), valid);
    }

    // The guarded start runs on a real shell here: a fake "python" on the path leaves a mark.
    void guardedStartRunsOnlyAMatchingFile_data()
    {
        QTest::addColumn<bool>("matching");
        QTest::addColumn<bool>("upperCase");
        QTest::newRow("matching") << true << false;
        // toHex() gives lower case, so this row shows that a digest in capitals still matches the
        // same file.
        QTest::newRow("matching, configured in upper case") << true << true;
        QTest::newRow("different file") << false << false;
    }

    void guardedStartRunsOnlyAMatchingFile()
    {
        QFETCH(bool, matching);
        QFETCH(bool, upperCase);
        QTemporaryDir dir;
        const QByteArray program = "print('watching')\n";
        QFile file(dir.filePath(QStringLiteral("classd.pyc")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The digest is always taken from the program text, so other bytes in the file make the
        // two disagree.
        file.write(matching ? program : QByteArray("tampered\n"));
        file.close();
        QFile python(dir.filePath(QStringLiteral("python")));
        QVERIFY(python.open(QIODevice::WriteOnly));
        python.write("#!/bin/sh\necho \"$@\" > ran\n");
        // Closed before the shell starts, as the script must be complete on disk and Linux refuses
        // to run a file that is still open for writing.
        python.close();
        python.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QString digest
            = QString::fromLatin1(QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex());
        if (upperCase)
            digest = digest.toUpper();

        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The temporary directory comes first so that "python" finds the script above, and the
        // system directories stay for the other commands the shell needs.
        env.insert(QStringLiteral("PATH"), dir.path() + QStringLiteral(":/usr/bin:/bin"));
        sh.setProcessEnvironment(env);
        sh.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), test_audio::guardedStart(digest) });
        QVERIFY(sh.waitForFinished(5'000));
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("ran"))), matching);
        if (matching) {
            QFile ran(dir.filePath(QStringLiteral("ran")));
            QVERIFY(ran.open(QIODevice::ReadOnly));
            // The file's bare name is the only argument, so the command depends on being started
            // in the file's directory.
            QCOMPARE(ran.readAll(), QByteArray("classd.pyc\n"));
        }
    }

    void watcherKillsOncePerMatchingLine_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("kills");
        const QString player = test_audio::watchedPlayer;
        const QString app = test_audio::watchedApp;
        QTest::newRow("number first")
            << QStringList { "742 root python " + player + "\r\n" } << QStringList { "kill -9 742 \n" };
        QTest::newRow("leading blanks")
            << QStringList { "  742 root python " + player + "\n" } << QStringList { "kill -9 742 \n" };
        // The path is cut in the middle and written out by hand, so it has to follow any change of
        // the watched text. Only the last piece ends the line, and only then may the kill appear.
        QTest::newRow("line in pieces") << QStringList { "  742 root python /usr/lib/python3.9/si",
            "te-packages/tarnp/tarnp.pyc", "\r\n" }
                                        << QStringList { "kill -9 742 \n" };
        QTest::newRow("line not ended yet")
            << QStringList { "  742 root python " + player } << QStringList {};
        // A line holding both watched texts still names one process and must give one kill.
        QTest::newRow("both texts on one line")
            << QStringList { "9 x " + app + " " + player + "\n" } << QStringList { "kill -9 9 \n" };
        // "1200a" begins with digits but is not a number, so the process number is taken from the
        // next field, 815.
        QTest::newRow("first all-digit field")
            << QStringList { "root 1200a 815 S " + app + "\n" } << QStringList { "kill -9 815 \n" };
        QTest::newRow("no digit field") << QStringList { "root S " + app + "\n" } << QStringList {};
        // One piece may hold several lines; the kills come out in the order of the lines, and
        // lines without a watched text give none.
        QTest::newRow("other processes untouched")
            << QStringList { "    1 root /sbin/procd\n  742 root python " + player + "\n 815 root " + app
                   + "\n  900 root /usr/bin/other\n" }
            << QStringList { "kill -9 742 \n", "kill -9 815 \n" };
    }

    void watcherKillsOncePerMatchingLine()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, kills);
        // One watcher takes all the pieces of a row, because it has to remember an unfinished line
        // from one feed() to the next.
        test_audio::OutputWatcher watcher;
        QStringList sent;
        for (const QString& piece : pieces)
            sent << watcher.feed(piece);
        QCOMPARE(sent, kills);
    }
};

QTEST_MAIN(TestAudioCommands)
#include "test_audio_commands.moc"
