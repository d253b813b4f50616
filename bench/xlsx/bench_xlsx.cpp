// Imports a 10,000-row device workbook and sets the time beside its floor, measured in the same
// run: inflating the sheet's XML with QuaZip and nothing else. It also times QXmlStreamReader
// tokenizing that XML and nothing more, the least any reader built on it can cost. All four run
// interleaved round by round on a heap touched before the clock (bench_rounds.h); the figures
// are medians, with each side's page faults. The log masks the 20 secrets of held_secrets.h by value
// in the import's lines (TARN_BENCH_SECRETS=0: none).
#include "bench_rounds.h"
#include "bloc/print/device_excel_import.h"
#include "held_secrets.h"
#include "platform/debug_log.h"
#include "platform/xlsx_reader.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int rowCount = 10000;
constexpr int rounds = 41;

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
    bench::touchHeap(size_t(256) << 20);
    // The import logs every device: the lines are still made and masked, but go nowhere.
    if (!std::freopen("/dev/null", "w", stderr))
        return 1;
    const int secrets = bench::holdSecrets();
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

    // Each side keeps what it made until the clock has stopped, as a caller would keep it, and
    // lets it go before its next round.
    QByteArray xml;
    bench::Side floor { [&] { xml = SheetEntry(bytes).file.readAll(); }, [&] { xml = {}; } };

    // What the XML parser alone costs on the same bytes: inflate, then only tokenize.
    bench::Side tokens { [&] {
        SheetEntry sheet(bytes);
        QXmlStreamReader reader(&sheet.file);
        while (!reader.atEnd())
            reader.readNext();
    } };

    // The reader alone, handing rows to a caller that keeps nothing: what the import adds on top.
    qsizetype rowsRead = 0;
    bench::Side reading { [&] {
        rowsRead = 0;
        XlsxWorkbook::fromData(bytes)->readRows(
            QStringLiteral("data"), [&](const XlsxRowView&) { ++rowsRead; });
    } };

    QList<DeviceExcel> devices;
    bench::Side import { [&] { devices = label_print::importDevices(bytes); }, [&] { devices = {}; } };
    bench::interleave(rounds, { &import, &floor, &tokens, &reading });

    std::printf("workbook: %d rows, %lld bytes, sheet XML %lld bytes; %lld rows read, %lld devices "
                "imported; %d secrets held; median of %d interleaved rounds\n",
        rowCount, qlonglong(bytes.size()), qlonglong(xml.size()), qlonglong(rowsRead),
        qlonglong(devices.size()), secrets, rounds);
    bench::report("sheet XML tokens only", tokens, floor, 0);
    bench::report("rows read, none kept", reading, floor, 0);
    bench::report("import", import, floor, 3);
    return devices.size() == rowCount ? 0 : 1;
}
