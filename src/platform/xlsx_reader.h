#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One row of a worksheet as stored: only the cells the file holds, each with its 1-based column.
struct XlsxRow {
    int number = 0; // 1-based row number in the sheet
    QList<std::pair<int, QString>> cells;

    // The stored text of the cell in the given 1-based column; "" when the row has no such cell.
    QString cell(int column) const;
};
Q_DECLARE_TYPEINFO(XlsxRow, Q_RELOCATABLE_TYPE); // a long sheet's row list grows by moving bytes

// Reads XLSX workbooks: the zip container through QuaZip, the small parts with QXmlStreamReader,
// the shared strings and sheets with XmlScanner (they are most of the bytes).
// Cells come back as the text the file stores (a number keeps every digit it was written with),
// shared strings resolved and their rich-text runs joined. A malformed workbook is logged to the
// debug log and reported as no result; it never throws.
class XlsxWorkbook {
public:
    static std::optional<XlsxWorkbook> fromData(const QByteArray& bytes);

    // Sheet names in the workbook's order.
    QStringList sheetNames() const;

    // The rows of the named sheet, in the file's order; no result when there is no such sheet or
    // its part cannot be read.
    std::optional<QList<XlsxRow>> rows(const QString& sheetName) const;

    // "C" -> 3, "AA" -> 27; 0 when the text holds no column letters.
    static int columnNumber(QStringView letters);

private:
    struct Sheet {
        QString name;
        QString part; // zip entry name of the sheet's XML
    };

    QByteArray m_data;
    QList<Sheet> m_sheets;
    QString m_sharedStringsPart; // empty when the workbook has no shared strings
};
