#pragma once

// Rounds of a measured path beside its floor, the way every benchmark here compares them: the
// sides run in turn round by round (so a busy moment of a shared machine falls on both), each on
// memory touched before the clock, with each round's page faults counted, and the medians
// compared.

#include <QElapsedTimer>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace bench {

// Serves every allocation from the heap and keeps what is freed there, then touches `bytes` of
// it once: buffers that later grow up to that size find their pages mapped, so neither side pays
// first-touch faults that the other has paid before the clock. Call it once, first thing.
inline void touchHeap(size_t bytes)
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    void* block = std::malloc(bytes);
    if (!block)
        std::abort();
    std::memset(block, 1, bytes);
    std::free(block);
}

inline long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Side {
    explicit Side(
        std::function<void()> run_, std::function<void()> prepare_ = [] {})
        : run(std::move(run_))
        , prepare(std::move(prepare_))
    {
    }

    std::function<void()> run;
    std::function<void()> prepare; // before each round, off the clock
    std::vector<double> ms;
    std::vector<long> faults;

    double medianMs() const { return median(ms); }
    long medianFaults() const { return median(faults); }

    template <class T> static T median(std::vector<T> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};

// Every side once per round, the first of a round moving on by one each round.
inline void interleave(int rounds, const std::vector<Side*>& sides)
{
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < sides.size(); ++i) {
            Side& side = *sides[(i + size_t(round)) % sides.size()];
            side.prepare();
            const long faultsBefore = minorFaults();
            QElapsedTimer timer;
            timer.start();
            side.run();
            side.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            side.faults.push_back(minorFaults() - faultsBefore);
        }
    }
}

// `piece` over and over, up to `length` characters at least: a long text of one shape.
inline QString repeated(QStringView piece, qsizetype length)
{
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length)
        text.append(piece);
    return text;
}

// One line: both medians with their page faults, the ratio, and the target when there is one.
inline void report(const char* what, const Side& measured, const Side& floor, double target)
{
    const double ratio = measured.medianMs() / floor.medianMs();
    std::printf("%-22s %8.2f ms (%6ld faults)   floor %8.2f ms (%6ld faults)   ratio %5.2f", what,
        measured.medianMs(), measured.medianFaults(), floor.medianMs(), floor.medianFaults(), ratio);
    if (target > 0)
        std::printf("   (target <= %.0f)%s", target, ratio <= target ? "" : "  MISSED");
    std::printf("\n");
}

} // namespace bench
