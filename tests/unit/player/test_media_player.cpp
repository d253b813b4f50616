/*
 * Runs the media player against a real libmpv and a small HTTP server that lives in the test
 * process. A generated WAV is served from memory, the player opens it by URL, and signal spies
 * record what the player reports back. The server and the player's signals both depend on the Qt
 * event loop, so outcomes are awaited with the QTRY macros rather than checked at once. The
 * remaining tests steer the search for the library through LIBMPV_LIBRARY_PATH, and one of them
 * runs this same executable again as a child process.
 */
#include "fakes/test_env.h"
#include "platform/media_player.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// A few seconds of a 440 Hz tone as a 16-bit mono WAV.
QByteArray makeWav(int seconds)
{
    const int rate = 8000;
    QByteArray samples;
    for (int i = 0; i < rate * seconds; ++i) {
        // The peak of 8000 stays well inside the 16-bit range of 32767, so the cast cannot wrap.
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        // WAV samples are little-endian: low byte first, then high byte.
        samples.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
    // samples. Six seconds give 48000 samples, or 96000 data bytes, and a RIFF size of 96036. The
    // format fields are PCM, one channel, 8000 samples and 16000 bytes a second, 2 bytes a frame,
    // 16 bits a sample.
    return "RIFF" + le32(36 + quint32(samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
        + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(quint32(samples.size())) + samples;
}

// Serves one file over HTTP/1.1 on loopback, honouring "Range: bytes=N-", and records request lines.
class AudioServer : public QObject {
public:
    explicit AudioServer(QByteArray body)
        : m_body(std::move(body))
    {
        // Port 0 lets the system pick a free port, which url() then reads back; tests running side
        // by side cannot collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, hence the loop.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QStringList requests;

private:
    // Called on each readyRead, it gathers bytes until the blank line that ends the request head,
    // so a head split over several reads is still answered once and whole.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        // Recorded before the reply is written, so a client that has its answer is sure to be in
        // the list.
        requests << QString::fromLatin1(lines.value(0).trimmed());
        qsizetype from = 0;
        for (const QByteArray& line : lines) {
            const QByteArray l = line.trimmed().toLower();
            // The prefix is 13 characters long: "range: bytes=1000-" leaves "1000-", and the part
            // before the dash is the start. A missing or unreadable number becomes 0, which means
            // the whole body; an end position is ignored.
            if (l.startsWith("range: bytes="))
                from = l.mid(13).split('-').value(0).toLongLong();
        }
        // Keeps the subtraction and mid() below within the body. With 96044 bytes and a start of
        // 1000, the reply carries 95044 bytes and the range 1000-96043/96044.
        from = qBound<qsizetype>(0, from, m_body.size());
        QByteArray reply = from > 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        reply += "Content-Type: audio/wav\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
        reply += "Content-Length: " + QByteArray::number(m_body.size() - from) + "\r\n";
        if (from > 0)
            reply += "Content-Range: bytes " + QByteArray::number(from) + '-'
                + QByteArray::number(m_body.size() - 1) + '/' + QByteArray::number(m_body.size()) + "\r\n";
        reply += "\r\n" + m_body.mid(from);
        socket->write(reply);
        // Closes only after the queued reply has been written out, which matches the "Connection:
        // close" header.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_body;
    // Partial request heads, one per socket, since several connections may be open at once.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace

class TestMediaPlayer : public QObject {
    Q_OBJECT
    TestHome m_home;

private slots:
    void initTestCase()
    {
        // A path set in the caller's environment would replace the system's names and decide which
        // library is tested.
        qunsetenv("LIBMPV_LIBRARY_PATH");
        QVERIFY2(initializeMediaPlayerLibrary(), qPrintable(MpvLibrary::instance().errorString()));
    }

    void playsAndStopsALocalStream()
    {
        AudioServer server(makeWav(6));
        // The null audio output lets playback run on machines without a sound device.
        MediaPlayer player({ { QStringLiteral("ao"), QStringLiteral("null") } });
        QSignalSpy loaded(&player, &MediaPlayer::fileLoaded);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        player.open(server.url(QStringLiteral("/stream.wav")));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        // Opened paused: nothing plays until asked.
        QTest::qWait(300);
        QVERIFY(!player.isPlaying());
        QVERIFY(server.requests.value(0).startsWith(QStringLiteral("GET /stream.wav ")));

        // Attached only after the paused check, so the first signal it holds is the one caused by
        // play().
        QSignalSpy playing(&player, &MediaPlayer::playingChanged);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.isPlaying(), 10000);
        QCOMPARE(playing.first().first().toBool(), true);
        player.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
        QCOMPARE(playing.last().first().toBool(), false);
        QCOMPARE(errors.count(), 0);

        player.dispose();
        QVERIFY(player.isDisposed());
        player.open(server.url(QStringLiteral("/stream.wav"))); // ignored, no crash
        player.play();
    }

    void unreachableStreamIsAnError()
    {
        // Listening and closing again yields a port that was free a moment ago, so the connection
        // should be refused at once instead of timing out.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        MediaPlayer player({ { QStringLiteral("ao"), QStringLiteral("null") } });
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        player.open(QStringLiteral("http://127.0.0.1:%1/none.wav").arg(port));
        player.play();
        // At least one error is required, not exactly one, as the number of reports is not what is
        // tested.
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 10000);
        QVERIFY(!player.isPlaying());
    }

    // The environment variable names the one file to try; the system's libmpv is not a fallback.
    void libraryPathFromTheEnvironmentIsTheOnlyCandidate()
    {
        qputenv("LIBMPV_LIBRARY_PATH", m_home.path().toUtf8() + "/missing/libmpv.so");
        QCOMPARE(MpvLibrary::candidateNames(),
            QStringList { m_home.path() + QStringLiteral("/missing/libmpv.so") });
        // A fresh object, because the shared instance has already loaded the library in
        // initTestCase.
        MpvLibrary missing;
        QVERIFY(!missing.load());
        QVERIFY(missing.errorString().contains(m_home.path() + QStringLiteral("/missing/libmpv.so")));
        QVERIFY(!missing.errorString().contains(QStringLiteral("libmpv.so.2")));

        // A library that loads but is not libmpv is refused too.
        qputenv("LIBMPV_LIBRARY_PATH", "libmosquitto.so.1");
        MpvLibrary wrong;
        QVERIFY(!wrong.load());
        QVERIFY(wrong.errorString().contains(QStringLiteral("not a usable libmpv")));
        // Back to the platform's own names, whose order is checked next.
        qunsetenv("LIBMPV_LIBRARY_PATH");

        const QStringList platform = MpvLibrary::candidateNames();
        QCOMPARE(platform,
            (QStringList {
                QStringLiteral("libmpv.so"), QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1") }));
    }

    // Start-up's check: a missing libmpv prints the dependency message and says stop.
    void startUpStopsWithoutTheLibrary()
    {
        // The start-up step needs a process in which libmpv has not been loaded yet, so the test
        // starts its own executable; main() sees TARN_CHILD_INIT_ONLY and returns 3 when
        // initialization fails.
        QProcess self;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIBMPV_LIBRARY_PATH"), QStringLiteral("/nonexistent/libmpv.so"));
        env.insert(QStringLiteral("TARN_CHILD_INIT_ONLY"), QStringLiteral("1"));
        self.setProcessEnvironment(env);
        self.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(self.waitForFinished(20000));
        QCOMPARE(self.exitCode(), 3);
        const QString err = QString::fromLocal8Bit(self.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("a required dependency is missing: libmpv")), qPrintable(err));
        QVERIFY(err.contains(QStringLiteral("/nonexistent/libmpv.so")));
    }
};

// Written out instead of using a QTEST macro, because the child must leave before an application
// object or any test is created.
int main(int argc, char* argv[])
{
    // Child mode of startUpStopsWithoutTheLibrary: only the start-up step.
    if (qEnvironmentVariableIsSet("TARN_CHILD_INIT_ONLY"))
        return initializeMediaPlayerLibrary() ? 0 : 3;
    QCoreApplication app(argc, argv);
    TestMediaPlayer test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_media_player.moc"
