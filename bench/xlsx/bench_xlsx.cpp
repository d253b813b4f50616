// Imports a 10,000-row device workbook and sets the time beside its floor, measured in the same
// run: inflating the sheet's XML with QuaZip and nothing else. It also times QXmlStreamReader
// tokenizing that XML and nothing more, the least any reader built on it can cost.
#include "bloc/print/device_excel_import.h"
#include "platform/debug_log.h"
#include "platform/xlsx_reader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int rowCount = 10000;
constexpr int rounds = 41;

// Median and fastest of the rounds: the machine is often shared, and the fastest round is the one
// least disturbed by others.
struct Timing {
    double median;
    double best;
};

// Times run; before each round, off the clock, the previous round's result is let go.
Timing timeMs(const std::function<void()>& run, const std::function<void()>& letGo = [] { })
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        letGo();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], times.front() };
}

// The sheet's entry of the workbook, opened with QuaZip to be inflated as it is read.
struct SheetEntry {
    explicit SheetEntry(const QByteArray& workbook)
        : data(workbook)
        , buffer(&data)
        , zip(&buffer)
        , file(&zip)
    {
        zip.open(QuaZip::mdUnzip);
        zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml"));
        file.open(QIODevice::ReadOnly);
    }
    QByteArray data;
    QBuffer buffer;
    QuaZip zip;
    QuaZipFile file;
};

} // namespace

int main(int argc, char** argv)
{
    // "bench_xlsx profile" runs the import alone, over and over, for a profiler to watch.
    const bool profileOnly = argc > 1 && qstrcmp(argv[1], "profile") == 0;
    // The import logs every device: the lines are still made, but go nowhere.
    if (!std::freopen("/dev/null", "w", stderr))
        return 1;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bulk.xlsx");
    QProcess writer;
    writer.start(
        QStringLiteral(XLSX_FIXTURE_WRITER), { QStringLiteral("bulk"), path, QString::number(rowCount) });
    if (!writer.waitForFinished(120000) || writer.exitCode() != 0) {
        std::printf("cannot write the workbook\n");
        return 1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();

    if (profileOnly) {
        qsizetype devices = 0;
        for (int i = 0; i < 20 * rounds; ++i)
            devices += label_print::importDevices(bytes).size();
        return devices == 20 * rounds * rowCount ? 0 : 1;
    }

    // Each timing keeps what it made until the clock has stopped, as a caller would keep it.
    QByteArray xml;
    const Timing floor = timeMs([&] { xml = SheetEntry(bytes).file.readAll(); }, [&] { xml = {}; });
    const qsizetype inflated = xml.size();

    // What the XML parser alone costs on the same bytes: inflate, then only tokenize.
    const Timing tokens = timeMs([&] {
        SheetEntry sheet(bytes);
        QXmlStreamReader xml(&sheet.file);
        while (!xml.atEnd())
            xml.readNext();
    });

    // The reader alone, handing rows to a caller that keeps nothing: what the import adds on top.
    qsizetype rowsRead = 0;
    const Timing reading = timeMs([&] {
        rowsRead = 0;
        XlsxWorkbook::fromData(bytes)->readRows(
            QStringLiteral("data"), [&](const XlsxRowView&) { ++rowsRead; });
    });

    QList<DeviceExcel> devices;
    const Timing import
        = timeMs([&] { devices = label_print::importDevices(bytes); }, [&] { devices = {}; });

    std::printf("workbook: %d rows, %lld bytes, sheet XML %lld bytes; %lld devices read\n", rowCount,
        qlonglong(bytes.size()), qlonglong(inflated), qlonglong(devices.size()));
    std::printf("                            median   fastest of %d\n", rounds);
    std::printf("floor (inflate sheet XML): %6.2f ms %6.2f ms\n", floor.median, floor.best);
    std::printf("sheet XML tokens only:     %6.2f ms %6.2f ms (%.2fx the floor)\n", tokens.median,
        tokens.best, tokens.median / floor.median);
    std::printf("rows read, nothing kept:   %6.2f ms %6.2f ms (%lld rows)\n", reading.median, reading.best,
        qlonglong(rowsRead));
    std::printf("import (devices of \"data\"): %6.2f ms %6.2f ms\n", import.median, import.best);
    std::printf(
        "ratio: %.2fx (fastest rounds: %.2fx)\n", import.median / floor.median, import.best / floor.best);
    return devices.size() == rowCount ? 0 : 1;
}
