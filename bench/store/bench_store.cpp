// Box speed against the floor measured in the same run: opening 100,000 message-sized frames
// against reading the file and checksumming it; 100,000 puts, one per call and in batches,
// against appending the same bytes the same way. Each figure is the best of a few rounds.
#include "platform/store.h"
#include "platform/store_frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFrames = 100000;
constexpr int kBatch = 100;
constexpr int kRounds = 5;
const QString kBox = QStringLiteral("hive-subscription"); // the message box: written, not synced

double bestMs(const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// target 0: none set, the figure is informative.
void report(const char* what, double ms, double floorMs, double target)
{
    std::printf("%-20s %9.2f ms   floor %9.2f ms   ratio %5.2f", what, ms, floorMs, ms / floorMs);
    if (target > 0)
        std::printf("   (target <= %.0f)%s", target, ms / floorMs <= target ? "" : "  MISSED");
    std::printf("\n");
}

void appendAll(const QString& path, const std::vector<QByteArray>& chunks)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    off_t offset = 0;
    for (const QByteArray& chunk : chunks) {
        if (::pwrite(fd, chunk.constData(), size_t(chunk.size()), offset) != chunk.size())
            std::abort();
        offset += chunk.size();
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    store::init(dir.path());
    const QString dataPath = dir.path() + QLatin1Char('/') + kBox + Box::kDataExtension;
    const QString floorPath = dir.path() + QStringLiteral("/floor.bin");

    // Received MQTT messages: keyed by arrival time in milliseconds, topic, payload and time.
    QList<QPair<QString, QString>> messages;
    messages.reserve(kFrames);
    const qint64 start = 1765000000000;
    for (int i = 0; i < kFrames; ++i) {
        const QString time = QString::number(start + i * 37);
        messages.append({ time,
            QStringLiteral(
                "topic: channels/5f1c2a9e-77b1-4c0e-9a43-0d6e1b2f3a4c/messages/virelv3/d, payload: "
                "{\"bn\":\"tarn-%1\",\"n\":\"volume\",\"v\":%2,\"u\":\"dB\",\"status\":\"ok\"}, "
                "time: %3")
                .arg(i % 977)
                .arg(i % 100)
                .arg(time) });
    }
    std::vector<QList<QPair<QString, QString>>> batches;
    for (int i = 0; i < kFrames; i += kBatch)
        batches.push_back(messages.mid(i, kBatch));
    std::vector<QByteArray> singleFrames;
    std::vector<QByteArray> batchedFrames;
    for (int i = 0; i < kFrames; ++i) {
        QByteArray f;
        const QStringView value(messages[i].second);
        store_frame::appendFrame(f, messages[i].first, &value);
        singleFrames.push_back(f);
        if (i % kBatch == 0)
            batchedFrames.emplace_back();
        batchedFrames.back() += f;
    }
    const auto freshBox = [&] {
        store::closeAll();
        QFile::remove(dataPath);
    };

    // Puts, one per call.
    const double single = bestMs(freshBox, [&] {
        Box* box = store::openBox(kBox);
        for (const auto& [key, value] : messages)
            box->put(key, value);
    });
    const double singleFloor = bestMs([] {}, [&] { appendAll(floorPath, singleFrames); });
    if (QFile(dataPath).size() != QFile(floorPath).size())
        std::abort();

    // Puts in batches.
    const double batched = bestMs(freshBox, [&] {
        Box* box = store::openBox(kBox);
        for (const auto& batch : batches)
            box->putAll(batch);
    });
    const double batchedFloor = bestMs([] {}, [&] { appendAll(floorPath, batchedFrames); });

    // Open the box the batched run left behind.
    store::closeAll();
    const qint64 fileSize = QFile(dataPath).size();
    const double open = bestMs([] { store::closeAll(); },
        [&] {
            if (store::openBox(kBox)->length() != kFrames)
                std::abort();
        });
    quint32 sink = 0;
    const double openFloor = bestMs([] {},
        [&] {
            QFile file(dataPath);
            if (!file.open(QIODevice::ReadOnly))
                std::abort();
            const QByteArray bytes = file.readAll();
            sink ^= store_frame::crc32(bytes.constData(), bytes.size());
        });

    std::printf("%d frames, %.1f MB, %d per batch, best of %d rounds (crc %08x)\n", kFrames,
        double(fileSize) / 1e6, kBatch, kRounds, sink);
    report("open", open, openFloor, 2);
    report("put, one per call", single, singleFloor, 0);
    report("putAll, batched", batched, batchedFloor, 3);
    store::closeAll();
    return 0;
}
