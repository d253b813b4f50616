/*
 * Checks that a Stream hands its values to listeners from the event loop, not inside sink(). The
 * tests fill lists through listeners that capture them by reference, then turn the loop with
 * QTRY_COMPARE, processEvents or qWait before judging what came. Between them they pin who gets a
 * value: those listening when it was added, and only while their context lives and their
 * subscription stands.
 */
#include "bloc/stream.h"

#include <QObject>
#include <QTest>

#include <memory>

class TestStream : public QObject {
    Q_OBJECT
private slots:
    void deliversLaterInOrderToEveryListener();
    void keepsNoValue();
    void closedStreamDropsValues();
    void listenerEndsWithItsContextOrCancel();
};

void TestStream::deliversLaterInOrderToEveryListener()
{
    Stream<int> stream;
    QObject a, b;
    QList<int> seenA, seenB;
    stream.listen(&a, [&](const int& v) { seenA << v; });
    stream.listen(&b, [&](const int& v) { seenB << v; });
    stream.sink(1);
    stream.sink(2);
    stream.sink(3);
    // Nothing arrives during the adding step itself.
    QVERIFY(seenA.isEmpty());
    QTRY_COMPARE(seenA, (QList<int> { 1, 2, 3 }));
    // Needs no wait of its own: the loop turned for the first listener must have served the second
    // too.
    QCOMPARE(seenB, (QList<int> { 1, 2, 3 }));
}

void TestStream::keepsNoValue()
{
    Stream<QString> stream;
    stream.sink(QStringLiteral("lost")); // nobody listens
    QObject context;
    QStringList seen;
    QCoreApplication::processEvents();
    stream.listen(&context, [&](const QString& v) { seen << v; });
    QCoreApplication::processEvents();
    QVERIFY(seen.isEmpty());

    // A listener that arrives after the adding step (but before delivery) does not get the value.
    stream.sink(QStringLiteral("first"));
    QObject late;
    QStringList seenLate;
    stream.listen(&late, [&](const QString& v) { seenLate << v; });
    QTRY_COMPARE(seen, QStringList { QStringLiteral("first") });
    QVERIFY(seenLate.isEmpty());
}

void TestStream::closedStreamDropsValues()
{
    Stream<int> stream;
    QObject context;
    QList<int> seen;
    stream.listen(&context, [&](const int& v) { seen << v; });
    stream.sink(1);
    stream.close();
    stream.sink(2); // silently dropped, no error
    QObject later;
    // The factor tells the two listeners apart: a 3 that got through here would show as 300.
    stream.listen(&later, [&](const int& v) { seen << v * 100; });
    stream.sink(3);
    // The 1 was added before close(), so it still arrives although the loop first turns after it.
    QTRY_COMPARE(seen, QList<int> { 1 });
    QTest::qWait(20);
    QCOMPARE(seen, QList<int> { 1 });
    QVERIFY(stream.isClosed());
    QVERIFY(!stream.hasListener());
}

void TestStream::listenerEndsWithItsContextOrCancel()
{
    Stream<int> stream;
    auto gone = std::make_unique<QObject>();
    QObject cancelled, kept;
    QList<int> seenGone, seenCancelled, seenKept;
    stream.listen(gone.get(), [&](const int& v) { seenGone << v; });
    auto subscription = stream.listen(&cancelled, [&](const int& v) { seenCancelled << v; });
    stream.listen(&kept, [&](const int& v) { seenKept << v; });

    // Queued before the context goes: the value dies with the context, as does the listener.
    stream.sink(1);
    gone.reset();
    // The 1 is already queued here, so an empty seenCancelled shows that cancelling drops waiting
    // values too.
    subscription.cancel();
    stream.sink(2);
    QTRY_COMPARE(seenKept, (QList<int> { 1, 2 }));
    QVERIFY(seenGone.isEmpty());
    QVERIFY(seenCancelled.isEmpty());
    QVERIFY(!subscription.isActive());
}

QTEST_MAIN(TestStream)
#include "test_stream.moc"
