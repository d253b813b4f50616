// Large reply bodies: how the log shows them, and the order their reading keeps.

#include "bloc/large_reply.h"
#include "fakes/held_reply_worker.h"
#include "platform/log_mask.h"
#include "platform/log_secrets.h"

#include <QThread>
#include <QtTest>

#include <stdexcept>

namespace {

constexpr qsizetype kWhole = large_reply::kWholeBytes;

// The body of `head`, then `tail`, with 'a's between them up to `bytes`.
QByteArray bodyOf(qsizetype bytes, const QByteArray& head = {}, const QByteArray& tail = {})
{
    return head + QByteArray(bytes - head.size() - tail.size(), 'a') + tail;
}

// A body whose first 64 KiB end with `beforeCut` ('a's before it), and `afterCut` after them.
QByteArray cutAt(const QByteArray& beforeCut, const QByteArray& afterCut)
{
    return QByteArray(kWhole - beforeCut.size(), 'a') + beforeCut + afterCut;
}

QString cutNote(qsizetype bytes)
{
    return QStringLiteral(" [cut to 64 KiB of %1 bytes]").arg(bytes);
}

// Runs the reading of `body` through `line`, adding what it gives (or "threw: " + the text) to
// `seen` once it is back.
QCoro::Task<> readInto(large_reply::Line& line, QByteArray body, QStringList& seen)
{
    try {
        auto reading = line.decoded(std::move(body), [](const QByteArray& bytes) {
            if (bytes.startsWith("throw"))
                throw std::runtime_error("refused on the worker");
            return QString::number(bytes.size());
        });
        const QString made = co_await reading;
        seen << made;
    } catch (const std::runtime_error& e) {
        seen << QStringLiteral("threw: ") + QString::fromUtf8(e.what());
    }
}

// A reply with nothing to make taking its turn on `line`: `label` goes to `seen` once it is back.
QCoro::Task<> takeTurn(large_reply::Line& line, QString label, QStringList& seen)
{
    auto waiting = line.turn();
    co_await waiting;
    seen << label;
}

} // namespace

class TestLargeReply : public QObject {
    Q_OBJECT
private slots:
    void bodyCut_data();
    void bodyCut();
    void aCutBodyShowsThePartItWasGiven();
    void aHeldValueTheCutSplitsShowsNoneOfIt_data();
    void aHeldValueTheCutSplitsShowsNoneOfIt();
    void smallBodiesAreReadAtOnce();
    void laterBodiesFollowALargeOneInOrder();
};

void TestLargeReply::bodyCut_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logged");
    const QByteArray whole = bodyOf(kWhole, "{\"x\":\"", "\"}");
    QTest::newRow("64 KiB is whole") << whole << QString::fromUtf8(whole);
    QTest::newRow("one byte more is cut")
        << bodyOf(kWhole + 1) << QString(kWhole, u'a') + cutNote(kWhole + 1);
    QTest::newRow("32 MiB") << bodyOf(32 << 20) << QString(kWhole, u'a') + cutNote(32 << 20);
    // "é" is two bytes; "€" is three: the cut goes before a character it would split.
    QTest::newRow("before a character it would split") << bodyOf(
        kWhole + 10, QByteArray(kWhole - 1, 'a') + "é") << QString(kWhole - 1, u'a') + cutNote(kWhole + 10);
    QTest::newRow("after a whole character")
        << bodyOf(kWhole + 10, QByteArray(kWhole - 3, 'a') + "€")
        << QString(kWhole - 3, u'a') + QStringLiteral("€") + cutNote(kWhole + 10);
    // A password cut short shows none of itself; one before the cut is masked as always.
    QTest::newRow("password cut short")
        << cutAt(" http://ops:Pw1@h/x http://admin:Se", "cret9@10.0.0.1/live and more")
        << QString(kWhole - 35, u'a') + QStringLiteral(" http://ops:********@h/x http://admin:********")
            + cutNote(kWhole + 28);
    QTest::newRow("password in a JSON text cut short")
        << cutAt("\",\"url\":\"icecast://source:Sec", "ret9@10.0.0.1/live\"}")
        << QString(kWhole - 29, u'a') + QStringLiteral("\",\"url\":\"icecast://source:********")
            + cutNote(kWhole + 20);
    QTest::newRow("URL without a password cut short")
        << cutAt(" see http://10.0.0.1:80/li", "ve now")
        << QString(kWhole - 26, u'a') + QStringLiteral(" see http://10.0.0.1:********") + cutNote(kWhole + 6);
}

void TestLargeReply::bodyCut()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, logged);
    QCOMPARE(log_cut::cutBody(body), logged);
}

// A value the tool holds that the cut would split is masked whole, with the little after the cut
// it takes; one before the cut, or after it, is as the writer shows it.
void TestLargeReply::aHeldValueTheCutSplitsShowsNoneOfIt_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logged");
    QTest::newRow("split") << cutAt(" pw=Qspr",
        "ing2024 rest") << QString(kWhole - 8, u'a') + QStringLiteral(" pw=********") + cutNote(kWhole + 12);
    QTest::newRow("split, percent-encoded") << cutAt(" pw=Qspring%2",
        "0Qw rest") << QString(kWhole - 13, u'a') + QStringLiteral(" pw=********") + cutNote(kWhole + 8);
    QTest::newRow("before the cut") << cutAt(" pw=Qspring2024",
        " rest") << QString(kWhole - 15, u'a') + QStringLiteral(" pw=Qspring2024") + cutNote(kWhole + 5);
    QTest::newRow("after the cut") << cutAt(" pw=",
        "Qspring2024 rest") << QString(kWhole - 4, u'a') + QStringLiteral(" pw=") + cutNote(kWhole + 16);
}

void TestLargeReply::aHeldValueTheCutSplitsShowsNoneOfIt()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, logged);
    log_secrets::Secrets held;
    held.values = QStringList { QStringLiteral("Qspring2024"), QStringLiteral("Qspring Qw") };
    log_secrets::hold(log_secrets::Holder::SettingRecord, held);
    const QString text = log_cut::cutBody(body);
    log_secrets::hold(log_secrets::Holder::SettingRecord, {});
    // The part as the cut gives it: the writer masks a whole value before the cut when it writes
    // the line.
    QCOMPARE(text, logged);
}

// The cut part goes through the mask it is given, and only the cut part.
void TestLargeReply::aCutBodyShowsThePartItWasGiven()
{
    static qsizetype given = 0;
    const log_cut::Shown counted = [](const QByteArray& part) {
        given = part.size();
        return QStringLiteral("masked");
    };
    QCOMPARE(log_cut::cutBody(bodyOf(kWhole), counted), QStringLiteral("masked"));
    QCOMPARE(given, kWhole);
    QCOMPARE(log_cut::cutBody(bodyOf(8 << 20), counted), QStringLiteral("masked") + cutNote(8 << 20));
    QCOMPARE(given, kWhole);
    // The media library's: a small page of JSON is masked as JSON, as before.
    const QByteArray page = R"({"items":[{"url":"ftp:user:pw@files.example/a.mp3"}]})";
    QCOMPARE(log_cut::cutBody(page, &log_mask::bodyWithUrlsMasked), log_mask::bodyWithUrlsMasked(page));
}

// A small body with nothing away is read where it arrives, before the call returns.
void TestLargeReply::smallBodiesAreReadAtOnce()
{
    large_reply::Line line;
    QStringList seen;
    auto reading = readInto(line, bodyOf(kWhole), seen);
    QCOMPARE(seen, QStringList { QString::number(kWhole) });
    auto refused = readInto(line, "throw", seen);
    QCOMPARE(seen.last(), QStringLiteral("threw: refused on the worker"));
}

// A small body after a large one of the same line waits for it, also when the worker is through
// with both before either is back; so does a reply with nothing to make (another status, a
// failure) taking its turn; the refusal of a large one comes back as its exception. Another line's
// small body and turn do not wait.
void TestLargeReply::laterBodiesFollowALargeOneInOrder()
{
    large_reply::Line line;
    large_reply::Line other;
    QStringList seen;
    QStringList otherSeen;
    HeldReplyWorker held;
    auto large = readInto(line, bodyOf(kWhole + 1), seen);
    auto turn = takeTurn(line, QStringLiteral("turn"), seen);
    auto small = readInto(line, bodyOf(10), seen);
    auto refused = readInto(line, bodyOf(kWhole + 1, "throw"), seen);
    auto last = readInto(line, bodyOf(20), seen);
    auto lastTurn = takeTurn(line, QStringLiteral("last turn"), seen);
    auto elsewhere = readInto(other, bodyOf(30), otherSeen);
    auto otherTurn = takeTurn(other, QStringLiteral("other turn"), otherSeen);
    QCOMPARE(otherSeen, QStringList({ QStringLiteral("30"), QStringLiteral("other turn") }));
    QVERIFY(seen.isEmpty());
    held.release();
    // Let the worker finish all six before the window thread hears of any.
    QThread::msleep(200);
    QTRY_COMPARE(seen.size(), 6);
    QCOMPARE(seen,
        QStringList({ QString::number(kWhole + 1), QStringLiteral("turn"), QStringLiteral("10"),
            QStringLiteral("threw: refused on the worker"), QStringLiteral("20"),
            QStringLiteral("last turn") }));
    // Once the line is through, a small body is read, and a turn taken, at once again.
    auto after = readInto(line, bodyOf(40), seen);
    QCOMPARE(seen.last(), QStringLiteral("40"));
    auto turnAfter = takeTurn(line, QStringLiteral("turn after"), seen);
    QCOMPARE(seen.last(), QStringLiteral("turn after"));
}

QTEST_GUILESS_MAIN(TestLargeReply)
#include "test_large_reply.moc"
