#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

// One row of a worksheet as stored: only the cells the file holds, each with its 1-based column.
struct XlsxRow {
    int number = 0; // 1-based row number in the sheet
    QList<std::pair<int, QString>> cells;

    // The stored text of the cell in the given 1-based column; "" when the row has no such cell.
    QString cell(int column) const;
};
Q_DECLARE_TYPEINFO(XlsxRow, Q_RELOCATABLE_TYPE); // a long sheet's row list grows by moving bytes

class XlsxSharedStrings;

// One row as the reader walks a sheet, valid only during the call it is handed to. It keeps each
// cell as the bytes the file stores and makes a QString only of the cells asked for, so a long
// sheet costs no list of rows and no text of the cells nobody reads.
class XlsxRowView {
public:
    int number() const { return m_number; } // 1-based row number in the sheet
    bool isEmpty() const { return m_cellCount == 0; } // no cell holds text

    // The stored text of the cell in the given 1-based column; "" when the row has no such cell.
    QString cell(int column) const;
    // Whether cell(column) is this text, given as UTF-8, without making the QString.
    bool cellIs(int column, std::string_view utf8) const;
    // The same row, kept.
    XlsxRow toRow() const;

private:
    friend class XlsxSheetReader;
    static constexpr int storedText = -1; // Cell::shared of a cell whose text is in m_text
    static constexpr int badIndex = -2; // while read: a shared-string index that is no number
    struct Cell {
        int column = 0;
        int shared = storedText; // index into the shared strings
        qsizetype offset = 0; // UTF-8 span of m_text; while read, a shared cell's index as stored
        qsizetype size = 0;
        qsizetype at = 0; // while read, a shared cell's end in the sheet's XML
    };
    QString textOf(const Cell& cell) const;
    std::string_view utf8Of(const Cell& cell) const;

    const XlsxSharedStrings* m_sharedStrings = nullptr;
    const char* m_text = nullptr;
    const Cell* m_cells = nullptr;
    qsizetype m_cellCount = 0;
    int m_number = 0;
};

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

    // Hands each row of the named sheet to onRow, in the file's order, as it is read. False when
    // there is no such sheet or its part cannot be read; rows handed before a fault showed were
    // still handed, so a caller that wants all or nothing keeps them aside until this returns.
    bool readRows(const QString& sheetName, const std::function<void(const XlsxRowView&)>& onRow) const;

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
