// Reading a typed streamback URL (checking that it reads one way, taking its password, putting it
// back, checking that a device can be given it) and masking a URL for the log, on URLs of growing length,
// beside the floor measured in the same run: one pass over the same text looking for its "@". Each shape runs
// at 4 Ki, 16 Ki and 64 Ki characters ("bench_url LONGEST" stops at LONGEST); a reading that stays linear
// keeps its ratio to the floor flat as the text grows four times. The sides run interleaved round by round
// (bench_rounds.h); the figures are medians.
#include "bench_rounds.h"
#include "platform/log_mask.h"
#include "platform/streamback_url.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRounds = 11;
constexpr int kCharacters = 1 << 20; // read per round and side: 256 readings of the shortest text

struct Shape {
    const char* name;
    QString (*make)(int length);
};

const Shape kShapes[] = {
    // A long password read as URLs are read.
    { "long password",
        [](int n) {
            return QStringLiteral("icecast://source:") + bench::repeated(u"x", n)
                + QStringLiteral("@host:1724/live");
        } },
    // A raw "/" then nothing but "@": no "@" is followed by a host, every one a candidate.
    { "@ after a /", [](int n) { return QStringLiteral("icecast://u:p/") + bench::repeated(u"@", n); } },
    // Raw "/" and "@" all through the password, a host at the end.
    { "/@ in the password",
        [](int n) {
            return QStringLiteral("icecast://u:") + bench::repeated(u"a/@", n)
                + QStringLiteral("@host:1724/live");
        } },
};

} // namespace

int main(int argc, char** argv)
{
    const int longest = argc > 1 ? std::atoi(argv[1]) : 65536;
    bench::touchHeap(size_t(64) << 20);
    std::printf("%-34s %s\n", "shape, length", "reading beside one pass over its text");
    qsizetype sink = 0;
    for (const Shape& shape : kShapes) {
        for (const int length : { 4096, 16384, 65536 }) {
            if (length > longest)
                break;
            const QString url = shape.make(length);
            const int kRepeats = kCharacters / length;
            bench::Side floor { [&] {
                for (int i = 0; i < kRepeats; ++i)
                    sink += url.count(u'@');
            } };
            bench::Side oneWay { [&] {
                for (int i = 0; i < kRepeats; ++i)
                    sink += streamback::readsOneWay(url) ? 1 : 2;
            } };
            bench::Side take { [&] {
                for (int i = 0; i < kRepeats; ++i)
                    sink += streamback::takePassword(url).url.size();
            } };
            bench::Side putBack { [&] {
                for (int i = 0; i < kRepeats; ++i)
                    sink += streamback::withSourcePassword(url, QStringLiteral("pw")).size();
            } };
            bench::Side check { [&] {
                for (int i = 0; i < kRepeats; ++i)
                    sink += streamback::usable(url, QStringLiteral("pw")) ? 1 : 2;
            } };
            bench::Side mask { [&] {
                for (int i = 0; i < kRepeats; ++i)
                    sink += log_mask::maskedUrl(url, true).size();
            } };
            bench::interleave(kRounds, { &floor, &oneWay, &take, &putBack, &check, &mask });
            char what[64];
            std::snprintf(what, sizeof what, "%s, %d", shape.name, length);
            std::printf("%s\n", what);
            bench::report("  readsOneWay", oneWay, floor, 0);
            bench::report("  takePassword", take, floor, 0);
            bench::report("  withSourcePassword", putBack, floor, 0);
            bench::report("  usable", check, floor, 0);
            bench::report("  maskedUrl", mask, floor, 0);
        }
    }
    return sink == 0 ? 1 : 0;
}
