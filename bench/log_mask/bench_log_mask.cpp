// The debug log's mask on one 16 MiB line (a reply logged whole) with the 20 secrets of
// held_secrets.h held, beside the floor measured in the same run: one pass over the same text
// looking for a character it does not hold. For each shape: the held values masked, the URL rule,
// and the writer's whole work (both masks, the UTF-8 for stderr, the write to /dev/null). The
// sides run interleaved round by round (bench_rounds.h); the figures are medians.
//
// Then the shapes that cost a mask the most, at 16 KiB, 64 KiB, 1 MiB and 16 MiB: runs of
// backslashes, percent signs, quotes and blanks, and lines of URLs that nest, separators, ":",
// "@" and blanks in a login; the held values' mask with one value held at a time (and its login's
// base64), starting with a letter, a digit, punctuation, a non-ASCII letter or a blank, and the
// URL rule. A cost that grows faster than the line shows in the step from one size to the next; a
// side whose next size would take more than 3 s a round by that growth is not run there, and its
// estimate is printed instead.
//
// Last, the writer's whole work (debugLog) on lines of 64 KiB, 1 MiB and 32 MiB, with the 20
// secrets and the five above held.
// Run: bench_log_mask [MiB]
#include "bench_rounds.h"
#include "held_secrets.h"
#include "platform/debug_log.h"
#include "platform/log_mask.h"
#include "platform/log_secrets.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 9;
constexpr int kShapeRounds = 5;
constexpr double kBudgetMs = 3000;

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

// A held value of each kind of first character.
struct Kind {
    const char* name;
    const char* value;
};
constexpr Kind kKinds[] = {
    { "held: letter", "Dv9pass-2024" },
    { "held: digit", "2024 Qspring" },
    { "held: punctuation", "#Dv9pass-2024" },
    { "held: non-ASCII", "Đà Nẵng 2024" },
    { "held: blank", " Qspring 2024" },
};

// Quoted URLs without a login, each in the last and escaped one level deeper, then one that the
// quote after them all ends.
QString nestedUrls(qsizetype length)
{
    QString text;
    for (qsizetype depth = 0; text.size() < length; ++depth)
        text += QString(depth, u'\\') + QStringLiteral("\"a://h/");
    return text;
}

// One measured side of a table row at each size, with what its growth predicts for the next.
struct Row {
    const char* name;
    std::vector<double> ms; // per size; < 0 where it was not run
    std::vector<double> estimate;
};

// What a size took, or was estimated to take where it was not run.
double taken(const Row& row, size_t at)
{
    return row.ms[at] >= 0 ? row.ms[at] : row.estimate[at];
}

// What the row's growth from the two sizes before predicts for this one (the line's growth at
// least): nothing for the first.
double predicted(const Row& row, const std::vector<qsizetype>& sizes, size_t at)
{
    if (at == 0)
        return 0;
    double exponent = 1;
    if (at >= 2 && taken(row, at - 2) > 0.05)
        exponent = std::max(1.0,
            std::log(taken(row, at - 1) / taken(row, at - 2))
                / std::log(double(sizes[at - 1]) / double(sizes[at - 2])));
    return taken(row, at - 1) * std::pow(double(sizes[at]) / double(sizes[at - 1]), exponent);
}

QString sizeName(qsizetype bytes)
{
    return bytes >= (1 << 20) ? QStringLiteral("%1 MiB").arg(bytes >> 20)
                              : QStringLiteral("%1 KiB").arg(bytes >> 10);
}

// A table: for each size, a line of the shape made by `make`, each side run on it (those that
// fit the budget), the floor first.
void table(const char* title, const std::vector<qsizetype>& sizes,
    const std::function<QString(qsizetype)>& make,
    std::vector<std::pair<const char*, std::function<void(const QString&)>>> sides)
{
    std::vector<Row> rows;
    rows.push_back({ "floor", {}, {} });
    for (const auto& side : sides)
        rows.push_back({ side.first, {}, {} });
    qsizetype sink = 0;
    for (size_t at = 0; at < sizes.size(); ++at) {
        const QString line = make(sizes[at]);
        std::vector<std::unique_ptr<bench::Side>> run;
        std::vector<Row*> measured;
        for (size_t i = 0; i < rows.size(); ++i) {
            Row& row = rows[i];
            const double estimate = predicted(row, sizes, at);
            row.estimate.push_back(estimate);
            if (estimate > kBudgetMs) {
                row.ms.push_back(-1);
                continue;
            }
            row.ms.push_back(0);
            measured.push_back(&row);
            if (i == 0)
                run.push_back(std::make_unique<bench::Side>([&line, &sink] { sink += line.count(u'\x01'); }));
            else
                run.push_back(
                    std::make_unique<bench::Side>([&line, &side = sides[i - 1].second] { side(line); }));
        }
        std::vector<bench::Side*> all;
        for (const auto& side : run)
            all.push_back(side.get());
        bench::interleave(kShapeRounds, all);
        for (size_t i = 0; i < measured.size(); ++i)
            measured[i]->ms[at] = run[i]->medianMs();
    }
    std::printf("%s\n%-20s", title, "");
    for (const qsizetype size : sizes)
        std::printf("%22s", qPrintable(sizeName(size)));
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("  %-18s", row.name);
        for (size_t at = 0; at < sizes.size(); ++at) {
            if (&row == &rows.front())
                std::printf("%11.2f ms%9s", row.ms[at], "");
            else if (row.ms[at] >= 0)
                std::printf("%11.2f ms (%5.1fx)", row.ms[at], row.ms[at] / rows.front().ms[at]);
            else
                std::printf("  not run (~%6.0f s)", row.estimate[at] / 1000);
        }
        std::printf("\n");
    }
    if (sink != 0)
        std::printf("(sink %lld)\n", qlonglong(sink));
}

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

    // One value held at a time, with its login.
    std::vector<std::unique_ptr<const log_secrets::Matcher>> kinds;
    for (const Kind& kind : kKinds) {
        const QString value = QString::fromUtf8(kind.value);
        kinds.push_back(std::make_unique<const log_secrets::Matcher>(
            log_secrets::Secrets { { value }, { { QStringLiteral("admin"), value } } }));
    }
    std::printf("\none shape over the whole line; median of %d interleaved rounds, ratio to the floor\n",
        kShapeRounds);
    const std::vector<qsizetype> sizes { 16 << 10, 64 << 10, 1 << 20, 16 << 20 };
    QString shown;
    const auto maskSides = [&](bool values) {
        std::vector<std::pair<const char*, std::function<void(const QString&)>>> sides;
        if (values)
            for (size_t i = 0; i < kinds.size(); ++i)
                sides.push_back(
                    { kKinds[i].name, [&, i](const QString& line) { shown = kinds[i]->masked(line); } });
        sides.push_back(
            { "URL rule", [&](const QString& line) { shown = log_mask::withUrlPasswordsMasked(line); } });
        return sides;
    };
    const auto run = [](QStringView piece) {
        return [piece = piece.toString()](qsizetype size) { return bench::repeated(piece, size); };
    };
    // A run of one character, an "@" at its end so that the URL rule reads it.
    const auto runOf = [](QChar c) { return [c](qsizetype size) { return QString(size - 1, c) + u'@'; }; };
    table("backslashes", sizes, runOf(u'\\'), maskSides(true));
    table("percent signs", sizes, runOf(u'%'), maskSides(true));
    table("double quotes", sizes, runOf(u'"'), maskSides(true));
    table("single quotes", sizes, runOf(u'\''), maskSides(true));
    table("blanks", sizes, runOf(u' '), maskSides(true));
    table(
        "quoted URLs nested ever deeper, then an \"@\"", sizes,
        [](qsizetype size) { return nestedUrls(size) + QStringLiteral("\" by ops@radio"); },
        maskSides(false));
    table(
        "separators \"a://\" over and over, then a login", sizes,
        [](qsizetype size) { return bench::repeated(u"a://", size) + QStringLiteral("u:pw@h"); },
        maskSides(false));
    table(
        "\"://\" with blanks between, an \"@\" after", sizes,
        [](qsizetype size) { return bench::repeated(u"x://u:a b ", size) + u'@'; }, maskSides(false));
    table(
        "\"http://u\" then colons", sizes,
        [](qsizetype size) { return QStringLiteral("http://u") + QString(size, u':') + u'@'; },
        maskSides(false));
    table(
        "\"http://u:p\" then \"@\"s", sizes,
        [](qsizetype size) { return QStringLiteral("http://u:p") + QString(size, u'@'); }, maskSides(false));
    table(
        "a login with a blank after each character", sizes,
        [](qsizetype size) { return QStringLiteral("http://u:a") + bench::repeated(u" b", size) + u'@'; },
        maskSides(false));

    // The writer's whole work, with the five kinds held beside the 20.
    log_secrets::Secrets five;
    for (const Kind& kind : kKinds)
        five.values.append(QString::fromUtf8(kind.value));
    log_secrets::hold(log_secrets::Holder::SettingRecord, five);
    const std::vector<qsizetype> writerSizes { 64 << 10, 1 << 20, 32 << 20 };
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> writer { { "debugLog",
        [](const QString& line) { debugLog(line); } } };
    std::printf("\nthe writer's whole work, %d secrets held\n", held + int(five.values.size()));
    table("JSON reply", writerSizes, run(shapes[0].piece), writer);
    table("URL-dense", writerSizes, run(shapes[1].piece), writer);
    table("backslashes", writerSizes, runOf(u'\\'), writer);
    table(
        "\"MQTT MESSAGE \" and a JSON record", writerSizes,
        [&](qsizetype size) {
            return QStringLiteral("MQTT MESSAGE ") + bench::repeated(shapes[0].piece, size);
        },
        writer);
    return sink == 0 ? 0 : 1;
}
