/*
 * Checks the box store down to the bytes in its files: what a write appends, what opening a
 * damaged or foreign file keeps, when a file is compacted and how a failed write is undone. The
 * helpers before the class build frames by hand, with the store's own code used only for the
 * checksum, and the tests compare them with the data file. Each test has its own directory, set by
 * store::init() before a box is opened and given up after all boxes are closed. reopen() shows
 * what the file alone holds, and makes earlier pointers to that box invalid. main() also plays the
 * second process of the lock test.
 */
#include "fakes/test_env.h"
#include "platform/debug_log.h"
#include "platform/store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using store_frame::crc32;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Low byte first: 17 becomes 11 00 00 00.
QByteArray u32(quint32 v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF) + char(v >> 24);
}

// A frame around `inside` (key type onward) with its length and a correct checksum.
QByteArray frame(const QByteArray& inside)
{
    // The length counts itself and the checksum, four bytes each, hence the 8. Key a with value b
    // has nine bytes inside, 01 01 61 04 01 00 00 00 62, so the frame starts with 17, which is 11
    // in hex.
    QByteArray f = u32(quint32(inside.size() + 8)) + inside;
    // The checksum covers the length field too, not just the inside.
    return f + u32(crc32(f.constData(), f.size()));
}

// Type 1 is a text key. Its length has a single byte, which limits a key to 255 bytes.
QByteArray textKey(const QByteArray& key)
{
    return QByteArray(1, 1) + char(key.size()) + key;
}

// Value type 4 is a text: a four-byte length, then the bytes. A frame that ends after its key,
// with no value type, is a deletion; for key a that is 3 + 8 = 11 bytes, as in the "put then
// delete" row.
QByteArray textFrame(const QByteArray& key, const QByteArray& value)
{
    return frame(textKey(key) + char(4) + u32(quint32(value.size())) + value);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one. With an empty array for both, a
    // test that expects an empty file would also pass without any file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A check that fails here marks the test as failed but returns only from this function; the caller
// goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QList<BoxEvent> events(const QSignalSpy& spy)
{
    QList<BoxEvent> out;
    for (const auto& args : spy)
        out.append(args.at(0).value<BoxEvent>());
    return out;
}

// Puts the events into one line that a table can hold: x set to 1 and then y deleted reads "x=1
// -y". The order is that of the signals.
QString describe(const QList<BoxEvent>& list)
{
    QStringList parts;
    for (const BoxEvent& e : list)
        parts.append(e.deleted
                ? QStringLiteral("-%1").arg(e.key)
                : QStringLiteral("%1=%2").arg(e.key, e.value.value_or(QStringLiteral("<none>"))));
    return parts.join(QLatin1Char(' '));
}

// The last `chars` characters of `text`, a pair cut by that left out whole, as tail() promises.
QString endOf(const QString& text, qsizetype chars)
{
    QString end = text.right(chars);
    // A low surrogate at the front has lost its first half to the cut. It goes as well, so the
    // result can be one unit shorter than asked.
    if (!end.isEmpty() && end.front().isLowSurrogate())
        end.remove(0, 1);
    return end;
}

// One write as the tables give it: "p key value" (the value is the rest, blanks included),
// "a k=v,k=v" (one batch) or "d key".
void write(Box* box, const QString& op)
{
    const QStringList parts = op.split(QLatin1Char(' '));
    if (parts[0] == QLatin1String("p")) {
        box->put(parts[1], parts.mid(2).join(QLatin1Char(' ')));
    } else if (parts[0] == QLatin1String("d")) {
        box->remove(parts[1]);
    } else {
        QList<QPair<QString, QString>> batch;
        // Commas part the entries and the first equals sign parts key from value, so a batch value
        // can hold neither a comma nor a blank. A key may come twice, as in "a a=8,n=7,a=6".
        for (const QString& kv : parts[1].split(QLatin1Char(',')))
            batch.append({ kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1) });
        box->putAll(batch);
    }
}

// A file's inode: a compaction leaves the same bytes in another file.
ino_t inodeOf(const QString& path)
{
    struct stat st { };
    // 0 stands for a file that cannot be looked up.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A secret rule for the tests: a text holding "secret" holds one, and a text now holding the
// same needs no rewrite.
bool dropsSecret(const QString& older, const std::optional<QString>& now)
{
    // Compares from "secret" to the end of the older text. From "secret-1" to "secret-1 kept" the
    // part is still there, so the answer is no; to "plain" it is gone, so yes. Without a current
    // value, after a deletion, the answer is yes too.
    const qsizetype at = older.indexOf(QLatin1String("secret"));
    return at >= 0 && (!now || !now->contains(older.mid(at)));
}

// Given to keepSecretsOut() along with the rule. The log line about a rewrite that failed has to
// start with it.
const QString kSecretStays = QStringLiteral("test: a secret stays in the box file: ");

} // namespace

class TestStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

    QString dir() const { return m_home->documents() + QStringLiteral("/boxes"); }
    QString dataFile(const QString& name) const
    {
        return dir() + QLatin1Char('/') + name + Box::kDataExtension;
    }
    QString compactionFile(const QString& name) const
    {
        return dir() + QLatin1Char('/') + name + Box::kCompactionExtension;
    }

    // The box is deleted by the close, so a caller must go on with the pointer returned here and
    // not with the one it had.
    Box* reopen(const QString& name)
    {
        store::closeBox(name);
        return store::openBox(name);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        store::init(dir());
    }

    void cleanup()
    {
        // A test that stopped at a failed check may leave a write failure set. It is cleared
        // before the boxes are closed, and they are closed before the directory that holds their
        // files goes.
        store::testing::clearWriteFailure();
        store::closeAll();
        m_home.reset();
    }

    void framesAreByteExact_data()
    {
        QTest::addColumn<QString>("ops"); // p key value | d key
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("put a=b") << "p a b" << hex("11 00 00 00 01 01 61 04 01 00 00 00 62 83 01 b8 95");
        QTest::newRow("put then delete")
            << "p a b;d a"
            << hex("11 00 00 00 01 01 61 04 01 00 00 00 62 83 01 b8 95 0b 00 00 00 01 01 61 3c 81 07 bd");
        QTest::newRow("delete of an absent key writes nothing") << "d a" << QByteArray();
        // Lengths count UTF-8 bytes, not characters: the key has 3 bytes and the value 4.
        QTest::newRow("multi-byte UTF-8")
            << QString::fromUtf8("p ké 😀") << textFrame("k\xc3\xa9", "\xf0\x9f\x98\x80");
        // The blank at the end matters: splitting gives p, k and an empty third part, which
        // write() puts as the value.
        QTest::newRow("empty value") << "p k " << textFrame("k", "");
    }

    void framesAreByteExact()
    {
        QFETCH(QString, ops);
        QFETCH(QByteArray, file);
        Box* box = store::openBox(QStringLiteral("frames"));
        for (const QString& op : ops.split(QLatin1Char(';')))
            write(box, op);
        QCOMPARE(readFile(dataFile(QStringLiteral("frames"))), file);
    }

    void settingsRecordIsOneFrameOf27PlusBytes()
    {
        const QString json = QStringLiteral("{\"tester\":\"Nguyễn\"}");
        store::openBox(QStringLiteral("hive-setting"))->put(QStringLiteral("hive-setting"), json);
        // 27 is the frame without its value: 4 for the length, 2 for key type and key length, 12
        // for the key, 1 for the value type, 4 for the value length and 4 for the checksum. The
        // value adds its UTF-8 bytes, so ễ counts three.
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))).size(), 27 + json.toUtf8().size());
    }

    void boxNamesAreLowerCasedAndOpenedOnce()
    {
        Box* box = store::openBox(QStringLiteral("Hive-MQTT"));
        QCOMPARE(box->name(), QStringLiteral("hive-mqtt"));
        // A second open, in other letter case, gives the same object. Two Box objects on one file
        // would each keep their own picture of it.
        QCOMPARE(store::openBox(QStringLiteral("hive-mqtt")), box);
        QCOMPARE(store::box(QStringLiteral("hive-mqtt")), box);
        QVERIFY(QFile::exists(dataFile(QStringLiteral("hive-mqtt"))));
        QVERIFY(QFile::exists(dir() + QStringLiteral("/hive-mqtt.lock")));
        // box() only finds boxes that are already open and throws for others; it does not open one
        // on the way.
        QVERIFY_THROWS_EXCEPTION(StoreError, store::box(QStringLiteral("hive-setting")));
        // The name becomes part of a file name, so an empty one or one that could lead out of the
        // directory is refused, and before a lock file is made, as the check after the loop shows.
        for (const char* bad : { "", "..", "../outside", "a/b", "a\\b" })
            QVERIFY_THROWS_EXCEPTION(StoreError, store::openBox(QString::fromLatin1(bad)));
        QVERIFY(!QFile::exists(m_home->documents() + QStringLiteral("/outside.lock")));
        store::closeBox(QStringLiteral("hive-mqtt"));
        QVERIFY(!QFile::exists(dir() + QStringLiteral("/hive-mqtt.lock")));
    }

    void foreignFilesOpenWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("keys");
        // 29 stands before 123 because integer keys are ordered by number, ahead of the text keys.
        // As texts, 123 would come first.
        QTest::newRow("foreign-frames")
            << "foreign-frames.bin" << QStringList { "0", "1", "29", "123", "Null frame", "Unicode string" };
        // The adjacent literals "Big" and "Int Test" form one key, "BigInt Test". A comma between
        // them would make two keys and break the count of 23.
        QTest::newRow("all types") << "foreign-frames-all-types.bin"
                                   << QStringList { "0", "1", "29", "123",
                                          "Big"
                                          "Int Test",
                                          "Bool false", "Bool list", "Bool true", "Byte list",
                                          "Byte list with mask", "DateTime test", "Double list", "Empty list",
                                          "Float", "Int", "Int list", "Large int",
                                          "List with different types", "List with null", "Map", "Null frame",
                                          "String list", "Unicode string" };
    }

    void foreignFilesOpenWhole()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, keys);
        const QByteArray bytes = readFile(QStringLiteral(TARN_TEST_DATA_DIR "/store/") + file);
        writeFile(dataFile(QStringLiteral("foreign")), bytes);
        // Set up before the open, so that a note written while the file is read would be caught.
        DebugLogCapture log;
        Box* box = store::openBox(QStringLiteral("foreign"));
        QCOMPARE(box->keys(), keys);
        QCOMPARE(box->length(), keys.size());
        const QString unicode = QString::fromUtf8(
            "A few characters which are not ASCII: 🇵🇬 😀 🐝 걟 ＄ 乽 👨‍🚀");
        // values() gives the text values alone, four in both files, while keys() and length()
        // count the keys of all types.
        QCOMPARE(box->values(), (QStringList { "Int key1", "Int key2", "Int key3", unicode }));
        QCOMPARE(box->get(QStringLiteral("Unicode string")), std::optional<QString>(unicode));
        QVERIFY(box->containsKey(QStringLiteral("Null frame")));
        // get() gives nothing both for a value that is no text and for a key that is missing;
        // containsKey() tells the two apart.
        QCOMPARE(box->get(QStringLiteral("Null frame")), std::nullopt);
        QCOMPARE(box->get(QStringLiteral("Tombstone frame")), std::nullopt);
        QVERIFY(!box->containsKey(QStringLiteral("Tombstone frame")));
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(readFile(dataFile(QStringLiteral("foreign"))), bytes); // nothing dropped
        // A key that holds no text (a value of another type, a deleted or a missing key) has no
        // tail and no excerpt either; a text value's tail is its end.
        for (const QString& key : keys + QStringList { "Tombstone frame", "absent" }) {
            const std::optional<QString> text = box->get(key);
            QCOMPARE(box->tail(key, 6), text ? std::optional<QString>(endOf(*text, 6)) : std::nullopt);
            QCOMPARE(box->excerpt(key, 6, 6).has_value(), text.has_value());
        }
    }

    void compactionKeepsForeignValueTypes()
    {
        writeFile(dataFile(QStringLiteral("foreign")),
            readFile(QStringLiteral(TARN_TEST_DATA_DIR "/store/foreign-frames-all-types.bin")));
        Box* box = store::openBox(QStringLiteral("foreign"));
        const QStringList keys = box->keys();
        QCOMPARE(box->get(QStringLiteral("Map")), std::nullopt);
        // 62 writes of one key, which passes the limit of 60 stale frames, so the box compacts by
        // itself without a call to compact().
        for (int i = 0; i <= 61; ++i)
            box->put(QStringLiteral("Unicode string"), QString::number(i));
        // 61 stale values among 23 keys: compacted to one frame per key.
        box = reopen(QStringLiteral("foreign"));
        QCOMPARE(box->keys(), keys);
        QCOMPARE(box->get(QStringLiteral("Unicode string")), QStringLiteral("61"));
        // The box cannot give this value as text, but a compaction must still carry its frame
        // over, or opening and using a foreign file would lose data.
        QVERIFY(box->containsKey(QStringLiteral("Map")));
        QCOMPARE(box->values().size(), 4);
        const QByteArray file = readFile(dataFile(QStringLiteral("foreign")));
        QVERIFY(file.contains("Large int"));
        QVERIFY(!file.contains("Tombstone frame")); // deletion frames are not current values
    }

    void recoveryCutsAtTheFirstBadFrame_data()
    {
        const QByteArray a = textFrame("a", "1");
        const QByteArray b = textFrame("b", "2");
        const QByteArray c = textFrame("c", "3");
        QByteArray badCrc = b;
        // One changed bit in the checksum. The frame's length still holds, so only the checksum
        // can give it away.
        badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 0x01);
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("goodLength");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("cut last frame")
            << a + b + c.left(c.size() - 3) << int(a.size() + b.size()) << QStringList { "a", "b" };
        // The last frame is whole but goes too: reading ends at the first bad frame, and nothing
        // behind it is taken up again.
        QTest::newRow("bad checksum in the middle") << a + badCrc + c << int(a.size()) << QStringList { "a" };
        // Length and checksum alone take 8 bytes, so a frame that claims 7 cannot exist.
        QTest::newRow("length below 8")
            << a + u32(7) + QByteArray(12, 'x') + c << int(a.size()) << QStringList { "a" };
        QTest::newRow("length past the end") << a + u32(9999) + b << int(a.size()) << QStringList { "a" };
        // Fewer bytes than the length field itself needs.
        QTest::newRow("three stray bytes")
            << a + QByteArray("\x11\x00\x00", 3) << int(a.size()) << QStringList { "a" };
        // With no good frame at the start the file is cut to nothing, although a good frame
        // follows.
        QTest::newRow("first frame damaged") << badCrc + a << 0 << QStringList {};
    }

    void recoveryCutsAtTheFirstBadFrame()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, goodLength);
        QFETCH(QStringList, keys);
        writeFile(dataFile(QStringLiteral("rec")), file);
        DebugLogCapture log;
        Box* box = store::openBox(QStringLiteral("rec"));
        QCOMPARE(box->keys(), keys);
        QCOMPARE(readFile(dataFile(QStringLiteral("rec"))), file.left(goodLength));
        // What was cut lies beside the box, and the note names it with its size.
        const QString damaged = dataFile(QStringLiteral("rec")) + Box::kDamagedExtension;
        QCOMPARE(readFile(damaged), file.mid(goodLength));
        QVERIFY(log.anyContains(QStringLiteral("recovering box rec")));
        QVERIFY(log.anyContains(
            QStringLiteral("kept in %1 (%2 bytes)").arg(damaged).arg(file.size() - goodLength)));
        // Appends continue at the cut.
        box->put(QStringLiteral("z"), QStringLiteral("9"));
        QCOMPARE(readFile(dataFile(QStringLiteral("rec"))), file.left(goodLength) + textFrame("z", "9"));
        QCOMPARE(reopen(QStringLiteral("rec"))->keys(), keys + QStringList { "z" });
    }

    // A second cut keeps the latest tail under the plain name and the earlier one under its time.
    void laterRecoveryKeepsTheEarlierTail()
    {
        const QString data = dataFile(QStringLiteral("twice"));
        const QString damaged = data + Box::kDamagedExtension;
        const QByteArray a = textFrame("a", "1");
        // Read as a frame, the first four letters give a length far past the end of the file, so
        // the cut falls right after frame a.
        writeFile(data, a + QByteArray("first tail"));
        store::openBox(QStringLiteral("twice"));
        // Taken before the second recovery puts another file under this name. The earlier tail's
        // new name is made from this time, to the second.
        const QDateTime firstTime = QFileInfo(damaged).lastModified();
        store::closeBox(QStringLiteral("twice"));
        writeFile(data, a + QByteArray("second"));
        QCOMPARE(reopen(QStringLiteral("twice"))->keys(), QStringList { "a" });
        QCOMPARE(readFile(damaged), QByteArray("second"));
        const QString earlier
            = damaged + QLatin1Char('.') + firstTime.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QCOMPARE(readFile(earlier), QByteArray("first tail"));
        QCOMPARE(readFile(data), a);
    }

    void emptyFileOpensEmptyWithoutNote()
    {
        writeFile(dataFile(QStringLiteral("empty")), QByteArray());
        DebugLogCapture log;
        Box* box = store::openBox(QStringLiteral("empty"));
        QCOMPARE(box->length(), 0);
        QCOMPARE(box->values(), QStringList());
        QVERIFY(log.lines().isEmpty());
    }

    // Each row has a correct checksum, so these are not bytes damaged on the way but content the
    // reader does not accept. They make the open throw, where a bad length or checksum is cut off
    // with a note.
    void checksummedMalformedFramesFailTheOpen_data()
    {
        QTest::addColumn<QByteArray>("bad");
        // The literal is split because a hex escape takes every hex digit that follows: \x01
        // directly before the letter a would be read as the one byte 1A.
        QTest::newRow("unknown key type") << frame(QByteArray("\x02\x01"
                                                              "a",
            3));
        // The smallest length that is allowed, 8, with nothing between the length and the
        // checksum.
        QTest::newRow("no key type") << frame(QByteArray());
        // The size is given because the bytes start with a zero, where a plain C string would end.
        QTest::newRow("integer key cut") << frame(QByteArray("\x00\x01\x02", 3));
        QTest::newRow("text key longer than frame") << frame(QByteArray("\x01\x05"
                                                                        "ab",
            4));
        // The text claims five bytes and three are left, so reading on would run into the
        // checksum.
        QTest::newRow("text length overruns") << frame(textKey("a") + char(4) + u32(5) + "abc");
        QTest::newRow("text length field cut") << frame(textKey("a") + char(4) + "\x01\x00");
        QTest::newRow("undefined value type 13") << frame(textKey("a") + char(13));
        QTest::newRow("undefined value type 255") << frame(textKey("a") + char(255) + "xxxx");
        QTest::newRow("invalid UTF-8 key") << frame(textKey("\xc3\x28"));
        // These three bytes would decode to U+D800, half of a surrogate pair, which valid UTF-8
        // may not hold.
        QTest::newRow("surrogate in key") << frame(textKey("\xed\xa0\x80"));
        QTest::newRow("invalid UTF-8 value") << textFrame("a", "ok\xff");
        // C0 AF is the slash written in two bytes where one is enough, a form UTF-8 forbids.
        QTest::newRow("overlong value") << textFrame("a", "\xc0\xaf");
        QTest::newRow("cut sequence in value") << textFrame("a", "x\xe2\x82");
    }

    void checksummedMalformedFramesFailTheOpen()
    {
        QFETCH(QByteArray, bad);
        const QByteArray file = textFrame("a", "1") + bad + textFrame("b", "2");
        writeFile(dataFile(QStringLiteral("bad")), file);
        QVERIFY_THROWS_EXCEPTION(StoreError, store::openBox(QStringLiteral("bad")));
        QCOMPARE(readFile(dataFile(QStringLiteral("bad"))), file); // a refused file is left alone
        // The lock has to go when the open fails, or the box would count as taken although nobody
        // has it open.
        QVERIFY(!QFile::exists(dir() + QStringLiteral("/bad.lock")));
    }

    void compactsAfterThe61stRewrite()
    {
        Box* box = store::openBox(QStringLiteral("hive-setting"));
        // The number is padded to three digits, so each record gives a frame of the same size and
        // the file size can be read as a count of frames.
        const auto record
            = [](int i) { return QStringLiteral("{\"n\":%1}").arg(i, 3, 10, QLatin1Char('0')); };
        const qint64 frameSize = textFrame("hive-setting", record(0).toUtf8()).size();
        box->put(QStringLiteral("hive-setting"), record(0));
        for (int i = 1; i <= 60; ++i)
            box->put(QStringLiteral("hive-setting"), record(i));
        // 61 frames: one current and 60 stale. That is the limit, not past it, so nothing is
        // compacted yet.
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))).size(), 61 * frameSize);
        // The 61st stale frame goes past the limit, and this same put compacts the file down to
        // its own frame.
        box->put(QStringLiteral("hive-setting"), record(61));
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))),
            textFrame("hive-setting", record(61).toUtf8()));
        // Writing goes on into the compacted file.
        box->put(QStringLiteral("hive-setting"), record(62));
        QCOMPARE(reopen(QStringLiteral("hive-setting"))->get(QStringLiteral("hive-setting")), record(62));
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))).size(), 2 * frameSize);
    }

    // Two conditions have to hold together: more than 60 stale frames, and more than 15 for every
    // 100 keys. With 1000 keys 61 is too small a share, 150 is exactly 15 in 100 and still stays,
    // and 151 compacts. In the last row no key is left to take a share of, and the file is
    // compacted all the same.
    void compactionThresholds_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("rewrites");
        QTest::addColumn<int>("deletes");
        QTest::addColumn<bool>("compacted");
        QTest::newRow("61 stale of 1000 keys stays") << 1000 << 61 << 0 << false;
        QTest::newRow("151 stale of 1000 keys compacts") << 1000 << 151 << 0 << true;
        QTest::newRow("150 stale of 1000 keys stays") << 1000 << 150 << 0 << false;
        QTest::newRow("every key deleted") << 61 << 0 << 61 << true;
    }

    void compactionThresholds()
    {
        QFETCH(int, keys);
        QFETCH(int, rewrites);
        QFETCH(int, deletes);
        QFETCH(bool, compacted);
        Box* box = store::openBox(QStringLiteral("thr"));
        QList<QPair<QString, QString>> all;
        // Keys padded to four digits and values of one letter make each put frame equally long, so
        // the size of a compacted file can be worked out below.
        for (int i = 0; i < keys; ++i)
            all.append({ QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("v") });
        box->putAll(all);
        for (int i = 0; i < rewrites; ++i)
            box->put(all[i].first, QStringLiteral("w"));
        for (int i = 0; i < deletes; ++i)
            box->remove(all[i].first);
        const qint64 frame = textFrame("k0000", "v").size();
        const qint64 live = qint64(keys - deletes) * frame;
        const qint64 size = readFile(dataFile(QStringLiteral("thr"))).size();
        // The size equals that of the current frames only right after a compaction. The rows
        // therefore stop at the very write that sets it off; one more rewrite would leave a stale
        // frame behind again.
        QCOMPARE(size == live, compacted);
        // The keys must be the same after a reopen whether or not the file was compacted.
        QCOMPARE(reopen(QStringLiteral("thr"))->length(), keys - deletes);
    }

    void leftoverCompactionFiles()
    {
        // Data file and compaction file: the compaction never finished; the data file wins.
        writeFile(dataFile(QStringLiteral("left")), textFrame("a", "data"));
        // A whole, valid frame with another value, so that a box read from the wrong file would
        // show it.
        writeFile(compactionFile(QStringLiteral("left")), textFrame("a", "half"));
        QCOMPARE(store::openBox(QStringLiteral("left"))->get(QStringLiteral("a")), QStringLiteral("data"));
        QVERIFY(!QFile::exists(compactionFile(QStringLiteral("left"))));

        // Only the compaction file: it was renamed halfway; it becomes the data file.
        writeFile(compactionFile(QStringLiteral("orphan")), textFrame("a", "compacted"));
        DebugLogCapture log;
        QCOMPARE(
            store::openBox(QStringLiteral("orphan"))->get(QStringLiteral("a")), QStringLiteral("compacted"));
        QVERIFY(!QFile::exists(compactionFile(QStringLiteral("orphan"))));
        QCOMPARE(readFile(dataFile(QStringLiteral("orphan"))), textFrame("a", "compacted"));
        QVERIFY(log.anyContains(QStringLiteral("restoring the compacted file of box orphan")));
    }

    void failedCompactionKeepsTheDataFile()
    {
        Box* box = store::openBox(QStringLiteral("hive-setting"));
        // 61 writes leave 60 stale frames, one short of a compaction. The next put is the one that
        // tries it.
        for (int i = 0; i <= 60; ++i)
            box->put(QStringLiteral("k"), QString::number(i));
        const QByteArray before = readFile(dataFile(QStringLiteral("hive-setting")));
        DebugLogCapture log;
        store::testing::failWrite(2, 5); // the append succeeds, the compaction copy fails
        box->put(QStringLiteral("k"), QStringLiteral("61"));
        // The put itself does not throw: its frame was already appended, so only the copy is given
        // up and the longer file stays in use.
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))), before + textFrame("k", "61"));
        QVERIFY(!QFile::exists(compactionFile(QStringLiteral("hive-setting"))));
        QVERIFY(log.anyContains(QStringLiteral("compaction of box hive-setting failed")));
        // The next write compacts.
        box->put(QStringLiteral("k"), QStringLiteral("62"));
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))), textFrame("k", "62"));
    }

    // On request, below the thresholds: only the current frames stay, in file order; a failure
    // throws and keeps the file; from inside a change event it refuses.
    void compactOnRequest()
    {
        Box* box = store::openBox(QStringLiteral("req"));
        box->put(QStringLiteral("a"), QStringLiteral("old"));
        box->put(QStringLiteral("b"), QStringLiteral("2"));
        box->put(QStringLiteral("a"), QStringLiteral("new"));
        box->put(QStringLiteral("c"), QStringLiteral("3"));
        box->remove(QStringLiteral("c"));
        const QByteArray before = readFile(dataFile(QStringLiteral("req")));
        // compact() makes no append of its own, so the first write to fail is already the copy.
        store::testing::failWrite(1, 5);
        QVERIFY_THROWS_EXCEPTION(StoreError, box->compact());
        QCOMPARE(readFile(dataFile(QStringLiteral("req"))), before);

        box->compact();
        // The order is that of the current frames in the file, not of the keys: a was written
        // again after b, so it now stands behind it. Of c neither the value nor the deletion is
        // left.
        QCOMPARE(readFile(dataFile(QStringLiteral("req"))), textFrame("b", "2") + textFrame("a", "new"));
        box->put(QStringLiteral("d"), QStringLiteral("4"));
        QCOMPARE(reopen(QStringLiteral("req"))->keys(), (QStringList { "a", "b", "d" }));

        box = store::box(QStringLiteral("req"));
        bool refused = false;
        connect(box, &Box::changed, box, [&](const BoxEvent&) {
            try {
                // An event is sent while its write is still under way and may yet be undone, as
                // failedWriteRollsBack() shows. The box therefore does not let its file be
                // rewritten from here.
                box->compact();
            } catch (const StoreError&) {
                refused = true;
            }
        });
        box->put(QStringLiteral("e"), QStringLiteral("5"));
        QVERIFY(refused);
        QCOMPARE(reopen(QStringLiteral("req"))->get(QStringLiteral("e")), QStringLiteral("5"));
    }

    // A write that takes a secret out of a box with a secret rule rewrites its file in one step:
    // afterwards a new file holds the current frames alone, in file order, and no replaced one.
    // Any other write is appended as before. The events are those of any write.
    void writeThatDropsASecretRewritesTheFile_data()
    {
        QTest::addColumn<QString>("op"); // p key value | a k=v,k=v | d key
        QTest::addColumn<QByteArray>("file"); // empty: appended to the file as it was
        QTest::addColumn<QString>("events");
        // The new value of a stands behind b, where an append would have put it; only the old
        // frame is missing.
        QTest::newRow("replaced") << "p a plain" << textFrame("b", "2") + textFrame("a", "plain")
                                  << "a=plain";
        QTest::newRow("removed") << "d a" << textFrame("b", "2") << "-a";
        QTest::newRow("in a batch") << "a c=3,a=plain"
                                    << textFrame("b", "2") + textFrame("c", "3") + textFrame("a", "plain")
                                    << "c=3 a=plain";
        // dropsSecret() finds "secret-1" again in the new value, so nothing leaves the box and a
        // plain append is enough.
        QTest::newRow("kept by the new value") << "p a secret-1 kept" << QByteArray() << "a=secret-1 kept";
        QTest::newRow("another key") << "p b 3" << QByteArray() << "b=3";
        // The listener puts c while the write of a is still going on. Its frame has to end up
        // behind that of a, in the new file and not in the replaced one.
        QTest::newRow("a listener writes after it")
            << "p a plain, listened"
            << textFrame("b", "2") + textFrame("a", "plain, listened") + textFrame("c", "9")
            << "a=plain, listened c=9";
    }
    void writeThatDropsASecretRewritesTheFile()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, file);
        QFETCH(QString, events);
        Box* box = store::openBox(QStringLiteral("hive-mqtt"));
        box->put(QStringLiteral("a"), QStringLiteral("secret-1"));
        box->put(QStringLiteral("b"), QStringLiteral("2"));
        // Given while the secret is still the current value of a, so this call leaves the file
        // alone; the write under test is what takes the secret out.
        box->keepSecretsOut(dropsSecret, kSecretStays);
        const QByteArray before = readFile(dataFile(QStringLiteral("hive-mqtt")));
        const ino_t inode = inodeOf(dataFile(QStringLiteral("hive-mqtt")));
        QSignalSpy spy(box, &Box::changed);
        // Only one row writes this exact value. The put of c has the value 9 and so does not set
        // the listener off again.
        connect(box, &Box::changed, box, [box](const BoxEvent& e) {
            if (e.value == QStringLiteral("plain, listened"))
                box->put(QStringLiteral("c"), QStringLiteral("9"));
        });
        write(box, op);
        // The :: is needed because the local variable events hides the function of the same name.
        QCOMPARE(describe(::events(spy)), events);
        const QByteArray after = readFile(dataFile(QStringLiteral("hive-mqtt")));
        if (file.isEmpty()) {
            QVERIFY(after.startsWith(before));
            QCOMPARE(inodeOf(dataFile(QStringLiteral("hive-mqtt"))), inode);
        } else {
            QCOMPARE(after, file);
            // The right bytes could also come from emptying and refilling the old file, which a
            // crash could catch half done. Another inode shows that a finished file took its
            // place.
            QVERIFY(inodeOf(dataFile(QStringLiteral("hive-mqtt"))) != inode);
        }
        QVERIFY(!QFile::exists(compactionFile(QStringLiteral("hive-mqtt"))));
        // The box goes on writing into the file it has now.
        const QStringList values = box->values();
        box->put(QStringLiteral("z"), QStringLiteral("last"));
        QCOMPARE(reopen(QStringLiteral("hive-mqtt"))->values(), values + QStringList { "last" });
    }

    // Where the rewrite fails, the write is appended as any other and stands, the log says the
    // secret stays; given the rule again (the next start), the box rewrites its file without it.
    // Where the append fails too, the write is undone as any failed write.
    void rewriteThatFailsIsAppended()
    {
        Box* box = store::openBox(QStringLiteral("hive-setting"));
        box->put(QStringLiteral("a"), QStringLiteral("secret-1"));
        box->keepSecretsOut(dropsSecret, kSecretStays);
        const QByteArray before = readFile(dataFile(QStringLiteral("hive-setting")));

        // Two writes in a row fail: first the rewrite, then the append that takes its place. Only
        // then does put() throw and the old value come back.
        store::testing::failWrite(1, 0, 2);
        QVERIFY_THROWS_EXCEPTION(StoreError, box->put(QStringLiteral("a"), QStringLiteral("plain")));
        QCOMPARE(box->get(QStringLiteral("a")), QStringLiteral("secret-1"));
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))), before);

        DebugLogCapture log;
        // Only the rewrite fails, after five bytes. The append that follows succeeds, so the old
        // frame with the secret stays in the file before the new one.
        store::testing::failWrite(1, 5);
        box->put(QStringLiteral("a"), QStringLiteral("plain"));
        QVERIFY(log.anyStartsWith(kSecretStays));
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))), before + textFrame("a", "plain"));
        QVERIFY(!QFile::exists(compactionFile(QStringLiteral("hive-setting"))));

        // A rule lasts as long as its Box object. Giving it again makes the box look through the
        // older frames in the file, where it finds the secret left behind above.
        reopen(QStringLiteral("hive-setting"))->keepSecretsOut(dropsSecret, kSecretStays);
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))), textFrame("a", "plain"));
    }

    // A data file as a crash between a write and its compaction leaves it, an older frame holding
    // a secret the current value no longer holds: given the rule, the box rewrites it with the
    // current frames alone. A compaction file beside it (a crash during the rewrite, whole or cut)
    // is dropped as ever. Where no older frame holds a secret the current value does not, the
    // file stays as it is.
    void staleSecretLeavesWhenTheRuleIsGiven_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("beside"); // the compaction file left, if any
        QTest::addColumn<QByteArray>("after"); // empty: as it was
        const QByteArray a1 = textFrame("a", "secret-1");
        const QByteArray b = textFrame("b", "2");
        const QByteArray a2 = textFrame("a", "plain");
        const QByteArray deleted = frame(textKey("a"));
        QTest::newRow("replaced") << a1 + b + a2 << QByteArray() << b + a2;
        QTest::newRow("removed") << a1 + b + deleted << QByteArray() << b;
        QTest::newRow("a whole compaction file beside") << a1 + b + a2 << b + a2 << b + a2;
        // Nine bytes of the last frame are too few to be valid. It makes no difference to the
        // result, since the data file is the one that counts.
        QTest::newRow("a cut compaction file beside") << a1 + b + a2 << b + a2.left(9) << b + a2;
        // Two repairs in turn: opening cuts the three stray bytes, then the rule rewrites what is
        // left.
        QTest::newRow("after a damaged tail")
            << a1 + b + a2 + QByteArray("\x11\x00\x00", 3) << QByteArray() << b + a2;
        QTest::newRow("the current value holds it") << a1 + b << QByteArray() << QByteArray();
        QTest::newRow("held by the value now")
            << a1 + b + textFrame("a", "secret-1 too") << QByteArray() << QByteArray();
        QTest::newRow("older frames hold none")
            << a2 + b + textFrame("a", "3") + textFrame("b", "4") << QByteArray() << QByteArray();
    }
    void staleSecretLeavesWhenTheRuleIsGiven()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, beside);
        QFETCH(QByteArray, after);
        writeFile(dataFile(QStringLiteral("hive-setting")), file);
        if (!beside.isEmpty())
            writeFile(compactionFile(QStringLiteral("hive-setting")), beside);
        Box* box = store::openBox(QStringLiteral("hive-setting"));
        // Read after the open, which may already have cut a damaged tail. What follows is then a
        // check of keepSecretsOut() alone.
        const QByteArray opened = readFile(dataFile(QStringLiteral("hive-setting")));
        const ino_t inode = inodeOf(dataFile(QStringLiteral("hive-setting")));
        const QStringList values = box->values();
        box->keepSecretsOut(dropsSecret, kSecretStays);
        QVERIFY(!QFile::exists(compactionFile(QStringLiteral("hive-setting"))));
        // The rewrite may only change the file: what the open box gives has to be the same before
        // and after.
        QCOMPARE(box->values(), values);
        if (after.isEmpty()) {
            QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))), opened);
            QCOMPARE(inodeOf(dataFile(QStringLiteral("hive-setting"))), inode);
            return;
        }
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-setting"))), after);
        box->put(QStringLiteral("c"), QStringLiteral("3"));
        QCOMPARE(reopen(QStringLiteral("hive-setting"))->values(), values + QStringList { "3" });
    }

    void failedWriteRollsBack_data()
    {
        QTest::addColumn<QString>("op"); // p key value | a k=v,k=v | d key
        QTest::addColumn<QString>("events");
        // The change is announced before the file write fails, so a second event has to take it
        // back: a=9, then a=1.
        QTest::newRow("replace") << "p a 9"
                                 << "a=9 a=1";
        QTest::newRow("new key") << "p n 9"
                                 << "n=9 -n";
        // Each key is taken back once, to its value from before the batch: a goes from 6 straight
        // to 1 and does not pass through 8 again.
        QTest::newRow("batch") << "a a=8,n=7,a=6"
                               << "a=8 n=7 a=6 -n a=1";
        QTest::newRow("delete") << "d a"
                                << "-a a=1";
    }

    void failedWriteRollsBack()
    {
        QFETCH(QString, op);
        QFETCH(QString, events);
        Box* box = store::openBox(QStringLiteral("hive-mqtt"));
        box->put(QStringLiteral("a"), QStringLiteral("1"));
        box->put(QStringLiteral("b"), QStringLiteral("2"));
        const QByteArray before = readFile(dataFile(QStringLiteral("hive-mqtt")));
        QSignalSpy spy(box, &Box::changed);
        store::testing::failWrite(1, 13); // part of a frame reaches the file
        QVERIFY_THROWS_EXCEPTION(StoreError, write(box, op));
        QCOMPARE(describe(::events(spy)), events);
        QCOMPARE(box->keys(), (QStringList { "a", "b" }));
        QCOMPARE(box->values(), (QStringList { "1", "2" }));
        // The part that reached the file is cut off again. Left there, it would be a bad frame in
        // front of the next append, and the next open would cut both.
        QCOMPARE(readFile(dataFile(QStringLiteral("hive-mqtt"))), before);
        // The box keeps working, and the undone change does not come back.
        box->put(QStringLiteral("c"), QStringLiteral("3"));
        box = reopen(QStringLiteral("hive-mqtt"));
        QCOMPARE(box->values(), (QStringList { "1", "2", "3" }));
    }

    void eventsAndReads()
    {
        Box* box = store::openBox(QStringLiteral("ev"));
        QSignalSpy spy(box, &Box::changed);
        box->put(QStringLiteral("x"), QStringLiteral("1"));
        QCOMPARE(box->get(QStringLiteral("x")), QStringLiteral("1"));
        // A batch sends one event for each entry, in the order given and not in key order: y=2
        // before x=3.
        box->putAll(
            { { QStringLiteral("y"), QStringLiteral("2") }, { QStringLiteral("x"), QStringLiteral("3") } });
        box->remove(QStringLiteral("y"));
        const qint64 size = readFile(dataFile(QStringLiteral("ev"))).size();
        // Neither a frame nor an event: the size stays the same and the line of events below has
        // nothing for this key.
        box->remove(QStringLiteral("absent"));
        QCOMPARE(readFile(dataFile(QStringLiteral("ev"))).size(), size);
        QCOMPARE(describe(::events(spy)), QStringLiteral("x=1 y=2 x=3 -y"));
        QCOMPARE(box->get(QStringLiteral("y")), std::nullopt);

        spy.clear();
        box->put(QStringLiteral("w"), QStringLiteral("0"));
        box->clear();
        // clear() sends a deletion for each key left, in key order. y is missing because it was
        // deleted before.
        QCOMPARE(describe(::events(spy)), QStringLiteral("w=0 -w -x"));
        QCOMPARE(box->length(), 0);
        // The file is emptied and not filled with deletion frames.
        QCOMPARE(readFile(dataFile(QStringLiteral("ev"))), QByteArray());
        box->put(QStringLiteral("after"), QStringLiteral("clear"));
        QCOMPARE(reopen(QStringLiteral("ev"))->keys(), QStringList { "after" });
    }

    void excerptsReadOnlyTheEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("tail");
        const QString emoji = QStringLiteral("\U0001F600"); // two code units, four bytes
        QTest::newRow("short, whole") << QStringLiteral("{\"a\": 1}") << 100 << 10;
        QTest::newRow("long ASCII") << QStringLiteral("abcdefgh").repeated(4000) << 100 << 24;
        QTest::newRow("three-byte letters") << QStringLiteral("chào thiết bị ").repeated(3000) << 1000 << 30;
        // A pair cut at either end is left out whole.
        QTest::newRow("pair at the head's end")
            << QStringLiteral("x").repeated(99) + emoji.repeated(2000) << 100 << 9;
        // The tenth unit from the end is the second half of an emoji, so the tail is the nine
        // letters.
        QTest::newRow("pair at the tail's start")
            << emoji.repeated(2000) + QStringLiteral("x").repeated(9) << 10 << 10;
        QTest::newRow("nothing asked") << QStringLiteral("y").repeated(5000) << 0 << 0;
        // Three bytes make one code unit, a four-byte character two: the tail's bytes are found
        // from the end without decoding the rest.
        const QString letters = QStringLiteral("ệ").repeated(3000);
        // 48 units from the end are 48 letters of three bytes each, 144 bytes.
        QTest::newRow("ends in three-byte letters")
            << QStringLiteral("x").repeated(5000) + letters << 10 << 48;
        QTest::newRow("three-byte letters, tail of all") << letters << 10 << 3000;
        // An emoji of two units, then 47 letters. A tail of 48 reaches only half of the emoji and
        // gives the 47 letters, 49 takes it whole, and 50 adds one x.
        const QString pairFirst = QStringLiteral("x").repeated(5000) + emoji + letters.left(47);
        QTest::newRow("four-byte character before them, cut") << pairFirst << 10 << 48;
        QTest::newRow("four-byte character before them, whole") << pairFirst << 10 << 49;
        QTest::newRow("four-byte character before them, and one more") << pairFirst << 10 << 50;
    }

    // A bounded look at a long value: the ends as the whole value would give them, and its length.
    void excerptsReadOnlyTheEnds()
    {
        QFETCH(QString, text);
        QFETCH(int, head);
        QFETCH(int, tail);
        QString wantHead = text.left(head);
        if (!wantHead.isEmpty() && wantHead.back().isHighSurrogate())
            wantHead.chop(1);
        const QString wantTail = endOf(text, tail);
        const auto check = [&](Box* read) {
            const std::optional<Box::TextExcerpt> part = read->excerpt(QStringLiteral("k"), head, tail);
            QVERIFY(part);
            QCOMPARE(part->head, wantHead);
            QCOMPARE(part->tail, wantTail);
            // The length is in UTF-16 units, as QString counts, although the file holds UTF-8: an
            // emoji counts two here and has four bytes there.
            QCOMPARE(part->length, text.size());
            QCOMPARE(read->tail(QStringLiteral("k"), tail), wantTail);
        };
        // The box as written, then as read back from its file; each is read before the next is
        // opened, since reopening deletes the box before it.
        Box* box = store::openBox(QStringLiteral("ex"));
        box->put(QStringLiteral("k"), text);
        check(box);
        // A check that fails inside the lambda returns only from the lambda, so the test has to
        // stop by itself here.
        if (QTest::currentTestFailed())
            return;
        check(reopen(QStringLiteral("ex")));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!store::box(QStringLiteral("ex"))->excerpt(QStringLiteral("absent"), 1, 1));
        QVERIFY(!store::box(QStringLiteral("ex"))->tail(QStringLiteral("absent"), 1));
    }

    // A long value's length is counted by the first excerpt only, and stays right through every
    // change of the box: a rewrite, a compaction, an undone write, a deletion, a clear, a reopen.
    void excerptCountsTheLengthOnce()
    {
        // One phrase is 17 units, the emoji counting two, so the text has 8500; the second text is
        // eight units longer.
        const QString first = QStringLiteral("chào thiết bị \U0001F600 ").repeated(500);
        const QString second = first + QStringLiteral("and more");
        Box* box = store::openBox(QStringLiteral("len"));
        // The lengths three excerpts give, and how many times they counted the whole value.
        const auto look = [&box](const char* key = "k") {
            // The counter runs on through the whole process, so only the difference says how often
            // these three excerpts counted.
            const quint64 before = store::testing::lengthCounts();
            QStringList lengths;
            for (int i = 0; i < 3; ++i) {
                const std::optional<Box::TextExcerpt> part = box->excerpt(QString::fromLatin1(key), 100, 10);
                lengths.append(part ? QString::number(part->length) : QStringLiteral("none"));
            }
            return QStringLiteral("%1 counted %2")
                .arg(lengths.join(QLatin1Char(' ')))
                .arg(store::testing::lengthCounts() - before);
        };
        // For 8500 units this reads "8500 8500 8500 counted 1": the first excerpt counted and the
        // other two used the kept length.
        const auto once
            = [](const QString& value) { return QStringLiteral("%1 %1 %1 counted 1").arg(value.size()); };
        const auto kept
            = [](const QString& value) { return QStringLiteral("%1 %1 %1 counted 0").arg(value.size()); };

        box->put(QStringLiteral("k"), first);
        box->put(QStringLiteral("j"), first);
        QCOMPARE(look(), once(first));
        QCOMPARE(look(), kept(first));
        QCOMPARE(look("j"), once(first)); // each value is counted for itself
        box->put(QStringLiteral("k"), second);
        QCOMPARE(look(), once(second));
        box->compact();
        // A compaction moves the frame to another place but does not change the value, so the kept
        // length goes on being used.
        QCOMPARE(look(), kept(second));
        QCOMPARE(box->excerpt(QStringLiteral("k"), 85, 10)->head, second.left(85)); // five whole phrases

        store::testing::failWrite(1);
        QVERIFY_THROWS_EXCEPTION(StoreError, box->put(QStringLiteral("k"), first));
        // The failed put had a shorter text. After the undo the length has to be that of the old
        // value again and not that of the text that was refused.
        QCOMPARE(box->excerpt(QStringLiteral("k"), 100, 10)->length, second.size());

        box->remove(QStringLiteral("k"));
        QCOMPARE(look(), QStringLiteral("none none none counted 0"));
        box->put(QStringLiteral("k"), first);
        QCOMPARE(look(), once(first));
        box->clear();
        // The same key again, now with the longer text. A length kept from before the clear would
        // be eight units short.
        box->put(QStringLiteral("k"), second);
        QCOMPARE(look(), once(second));
        box = reopen(QStringLiteral("len"));
        // The count is not stored in the file, so a box just opened has to count again, once.
        QCOMPARE(look(), once(second));
        QCOMPARE(look(), kept(second));
    }

    void writeFromAListenerKeepsFileOrder()
    {
        Box* box = store::openBox(QStringLiteral("nest"));
        connect(box, &Box::changed, box, [box](const BoxEvent& e) {
            // The test for the value 1 ends the chain: the inner put sends an event with 2, which
            // does nothing.
            if (e.key == QLatin1String("a") && e.value == QStringLiteral("1"))
                box->put(QStringLiteral("a"), QStringLiteral("2"));
        });
        box->put(QStringLiteral("a"), QStringLiteral("1"));
        QCOMPARE(box->get(QStringLiteral("a")), QStringLiteral("2"));
        // When a file is read, the last frame of a key counts. Had the inner put reached the file
        // before the outer one, the reopened box would give 1.
        QCOMPARE(reopen(QStringLiteral("nest"))->get(QStringLiteral("a")), QStringLiteral("2"));
    }

    void keysOrderByUtf16CodeUnits()
    {
        Box* box = store::openBox(QStringLiteral("order"));
        // U+1F600 is stored as the surrogates D83D DE00, so it sorts before U+FF04.
        const QString emoji = QString::fromUtf8("😀");
        const QString fullwidth = QString::fromUtf8("＄");
        for (const QString& k : { QStringLiteral("b1"), fullwidth, QStringLiteral("a1"), emoji,
                 QStringLiteral("B1"), QStringLiteral("1699999999999"), QStringLiteral("1700000000000") })
            box->put(k, k);
        // Capitals come before small letters, and D83D, the emoji's first unit, before FF04.
        // Ordered by whole code points, the emoji would come last.
        const QStringList expected { "1699999999999", "1700000000000", "B1", "a1", "b1", emoji, fullwidth };
        QCOMPARE(box->keys(), expected);
        QCOMPARE(box->values(), expected);
        QCOMPARE(reopen(QStringLiteral("order"))->keys(), expected);
    }

    void overlongKeyIsRefusedBeforeAnyChange()
    {
        Box* box = store::openBox(QStringLiteral("long"));
        QSignalSpy spy(box, &Box::changed);
        // The first pair is fine by itself, but the keys are checked before anything is changed,
        // so the bad second key keeps both out and no event is sent.
        QVERIFY_THROWS_EXCEPTION(StoreError,
            box->putAll({ { QStringLiteral("ok"), QStringLiteral("1") },
                { QString(256, QLatin1Char('k')), QStringLiteral("2") } }));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(box->length(), 0);
        // 255 is the largest length that fits into the one byte a frame has for it.
        box->put(QString(255, QLatin1Char('k')), QStringLiteral("max"));
        QCOMPARE(reopen(QStringLiteral("long"))->length(), 1);
    }

    void secondProcessCannotOpenTheBox()
    {
        const auto openInChild = [this] {
            QProcess child;
            // Starts this same program again. main() sees the option and only tries to open the
            // box, without running a test.
            child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--open-box"), dir(), QStringLiteral("hive-setting") });
            if (!child.waitForFinished(30000))
                return -1;
            return child.exitCode();
        };
        store::openBox(QStringLiteral("hive-setting"));
        QCOMPARE(openInChild(), 3);
        store::closeBox(QStringLiteral("hive-setting"));
        QCOMPARE(openInChild(), 0);
    }
};

// `--open-box <dir> <name>`: the second process of the lock test. Exit 0 opened, 3 refused.
int main(int argc, char** argv)
{
    // Checked before qExec(), which would take the option for one of its own. This is why the file
    // has its own main() and does not use a QTEST macro.
    if (argc == 4 && qstrcmp(argv[1], "--open-box") == 0) {
        QCoreApplication app(argc, argv);
        try {
            store::init(QString::fromLocal8Bit(argv[2]));
            store::openBox(QString::fromLocal8Bit(argv[3]));
            return 0;
        } catch (const StoreError&) {
            // The code the lock test expects while the parent has the box open.
            return 3;
        }
    }
    QCoreApplication app(argc, argv);
    TestStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_store.moc"
