// Box speed against the floor measured in the same run: opening 100,000 message-sized frames
// against reading the file and checksumming it; 100,000 puts, one per call and in batches,
// against appending the same bytes the same way. Each pair runs interleaved round by round on a
// heap touched before the clock (bench_rounds.h); the figures are medians.
#include "bench_rounds.h"
#include "platform/store.h"
#include "platform/store_frame.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFrames = 100000;
constexpr int kBatch = 100;
constexpr int kRounds = 7;
const QString kBox = QStringLiteral("hive-subscription"); // the message box: written, not synced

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
    // Room for the messages, their frames, the box's copy of its file and a reopened one.
    bench::touchHeap(size_t(512) << 20);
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

    // Puts, one per call, and in batches.
    bench::Side single { [&] {
                            Box* box = store::openBox(kBox);
                            for (const auto& [key, value] : messages)
                                box->put(key, value);
                        },
        freshBox };
    bench::Side singleFloor { [&] { appendAll(floorPath, singleFrames); } };
    bench::interleave(kRounds, { &single, &singleFloor });
    if (QFile(dataPath).size() != QFile(floorPath).size())
        std::abort();

    bench::Side batched { [&] {
                             Box* box = store::openBox(kBox);
                             for (const auto& batch : batches)
                                 box->putAll(batch);
                         },
        freshBox };
    bench::Side batchedFloor { [&] { appendAll(floorPath, batchedFrames); } };
    bench::interleave(kRounds, { &batched, &batchedFloor });

    // Open the box the batched run left behind; the floor reads the same file whole into a buffer
    // and checksums it.
    store::closeAll();
    const qint64 fileSize = QFile(dataPath).size();
    bench::Side open { [&] {
                          if (store::openBox(kBox)->length() != kFrames)
                              std::abort();
                      },
        [] { store::closeAll(); } };
    quint32 sink = 0;
    QByteArray bytes;
    bench::Side openFloor { [&] {
                               QFile file(dataPath);
                               if (!file.open(QIODevice::ReadOnly))
                                   std::abort();
                               bytes = file.readAll();
                               sink ^= store_frame::crc32(bytes.constData(), bytes.size());
                           },
        [&] { bytes = {}; } };
    bench::interleave(kRounds, { &open, &openFloor });

    std::printf("%d frames, %.1f MB, %d per batch, median of %d interleaved rounds (crc %08x)\n", kFrames,
        double(fileSize) / 1e6, kBatch, kRounds, sink);
    bench::report("open", open, openFloor, 2);
    bench::report("put, one per call", single, singleFloor, 0);
    bench::report("putAll, batched", batched, batchedFloor, 3);
    store::closeAll();
    return 0;
}
