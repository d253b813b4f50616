// Any bytes as a workbook: the reader must answer with rows or a logged error, never crash.
#include "platform/xlsx_reader.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader logs every refusal, and QBuffer warns of every seek past a damaged zip's end;
    // at fuzzing speed writing those lines costs more than reading.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("tarn.debug=false\ndefault.warning=false"));
        return true;
    }();
    (void)quiet;
    const auto book
        = XlsxWorkbook::fromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!book)
        return 0;
    for (const QString& name : book->sheetNames()) {
        if (const auto rows = book->rows(name)) {
            for (const XlsxRow& row : *rows)
                (void)row.cell(3);
        }
    }
    return 0;
}
