// The debug log's mask on one 16 MiB line (a reply logged whole) with the 20 secrets of
// held_secrets.h held, beside the floor measured in the same run: one pass over the same text
// looking for a character it does not hold. For each shape: the held values masked, the URL rule,
// and the writer's whole work (both masks, the UTF-8 for stderr, the write to /dev/null). The
// sides run interleaved round by round (bench_rounds.h); the figures are medians.
// Run: bench_log_mask [MiB]
#include "bench_rounds.h"
#include "held_secrets.h"
#include "platform/debug_log.h"
#include "platform/log_mask.h"
#include "platform/log_secrets.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRounds = 9;

// The starts of the held values, each cut short: every few characters a candidate that fails.
QString nearMisses()
{
    QString piece;
    for (const char* secret : bench::kHeldSecrets)
        piece += QString::fromUtf8(secret).left(4) + u' ';
    return piece;
}

struct Shape {
    const char* name;
    QString piece;
};

} // namespace

int main(int argc, char** argv)
{
    const qsizetype length = qsizetype(argc > 1 ? std::atoi(argv[1]) : 16) << 20;
    bench::touchHeap(size_t(640) << 20);
    if (!std::freopen("/dev/null", "w", stderr))
        return 1;
    const int held = bench::holdSecrets();
    const std::shared_ptr<const log_secrets::Matcher> secrets = log_secrets::held();
    const Shape shapes[] = {
        // A device's JSON reply: texts, numbers, a URL without a login.
        { "JSON reply",
            QStringLiteral("{\"id\":\"20240001\",\"fvers\":\"2.4.0\",\"fm\":\"SI4735\",\"volume\":42,"
                           "\"url\":\"http://10.1.2.3:8000/live\",\"name\":\"Phát thanh xã\"},") },
        // A URL with a login in every item, and an "@" in the next member.
        { "URL-dense",
            QStringLiteral("{\"url\":\"icecast://source:pw@10.1.2.3:1724/live\",\"by\":\"ops@radio\"},") },
        { "near misses", nearMisses() },
        // Escapes of every kind a value's forms may start with.
        { "escapes", QStringLiteral("%2F%40\\\\\\\"\\/ +'\\'' %e1%ba\\u00e9,") },
    };
    std::printf("one line of %lld MiB, %d secrets held; median of %d interleaved rounds\n",
        qlonglong(length >> 20), held, kRounds);
    qsizetype sink = 0;
    for (const Shape& shape : shapes) {
        const QString line = bench::repeated(shape.piece, length);
        QString shown;
        bench::Side floor { [&] { sink += line.count(u'\x01'); } };
        bench::Side values { [&] { shown = secrets ? secrets->masked(line) : line; }, [&] { shown = {}; } };
        bench::Side urls { [&] { shown = log_mask::withUrlPasswordsMasked(line); }, [&] { shown = {}; } };
        bench::Side writer { [&] { debugLog(line); } };
        bench::interleave(kRounds, { &floor, &values, &urls, &writer });
        std::printf("%s\n", shape.name);
        bench::report("  held values", values, floor, 0);
        bench::report("  URL rule", urls, floor, 0);
        bench::report("  debugLog", writer, floor, 0);
    }
    return sink == 0 ? 0 : 1;
}
