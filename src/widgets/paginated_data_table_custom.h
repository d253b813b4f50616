#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QGridLayout;
class QLabel;
class QToolButton;
class QScrollArea;

// A tappable icon inside a cell, named for screen readers ("add 1").
struct CellIcon {
    QIcon icon;
    QString name;
    int size = 16;
    std::function<void()> onTap;
};

// One cell of a data row: an icon, or a text that ends with an ellipsis when it is wider than
// maxWidth (0: never cut). A text with a tap action is a button drawn as the text (TextButton):
// a click anywhere on it, Space or Enter, or an assistive tool's press calls the action. An icon
// takes no tap. A cell may also hold several tappable icons, iconSpacing apart, before its text or
// after it.
struct DataCell {
    QString text;
    QIcon icon;
    QColor color = Qt::black;
    int textSize = 12;
    int maxWidth = 0;
    std::function<void()> onTap;
    QList<CellIcon> icons;
    bool iconsAfterText = false;
    int iconSpacing = 10;
};

struct DataRow {
    QList<DataCell> cells;
    QColor background; // invalid: none
};

// A column heading. Only a column with a sort action can be sorted: a tap on its heading calls
// it with the column's position and the new direction.
struct DataColumn {
    QString label;
    std::function<void(int columnIndex, bool ascending)> onSort;
    QColor color = Qt::black;
    int textSize = 12;
};

// What a table shows: a row count and the row of an index. A source that cannot give a row yet
// returns none for it. Tables listen to changed(); a source calls notifyListeners() whenever its
// rows change (a sort, new items).
class DataTableSource : public QObject {
    Q_OBJECT
public:
    explicit DataTableSource(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    virtual int rowCount() const = 0;
    virtual std::optional<DataRow> getRow(int index) = 0;

    void notifyListeners() { emit changed(); }

signals:
    void changed();
};

// A card with one page of a data table in a horizontal scroll view: the headings and exactly
// rowsPerPage rows from the first. The first row the source cannot give shows spinners, rows past
// its count (and missing rows after the spinner row) are blank. Paging belongs to the caller,
// which hands the table a source of the items it fetched. Rows never get selected.
//
// Rows are asked of the source once per index and kept until the source changes or is replaced,
// so redrawing does not rebuild them.
class PaginatedDataTableCustom : public QFrame {
    Q_OBJECT
public:
    static constexpr int dataRowHeight = 40;
    static constexpr int headingRowHeight = 45;
    static constexpr int horizontalMargin = 15;
    static constexpr int columnSpacing = 10;

    // The source stays the caller's; the table stops listening to it when it goes.
    PaginatedDataTableCustom(QList<DataColumn> columns, int rowsPerPage, bool sortAscending,
        int sortColumnIndex, DataTableSource* source, QWidget* parent = nullptr);
    ~PaginatedDataTableCustom() override;

    // A rebuild with new arguments: a different source replaces the old one and its rows.
    void setArguments(QList<DataColumn> columns, int rowsPerPage, bool sortAscending, int sortColumnIndex,
        DataTableSource* source);
    void setSort(int sortColumnIndex, bool ascending);
    // The footer under the rows: "1–5 of 7" with previous-page and next-page arrows. With it the
    // table pages through its source itself and keeps its page across new sources, stepping
    // back to the last page with rows when rows go. Off by default.
    void setFooterVisible(bool visible);
    QString footerText() const;
    // Back to the source's first row.
    void firstPage();
    void previousPage();
    void nextPage();

    DataTableSource* source() const { return m_source; }
    int rowsPerPage() const { return m_rowsPerPage; }
    int sortColumnIndex() const { return m_sortColumnIndex; }
    bool sortAscending() const { return m_sortAscending; }
    int firstRowIndex() const { return m_firstRowIndex; }

    enum class RowKind { Data, Progress, Blank };
    // What the page shows, row by row, as last drawn.
    QList<RowKind> rowKinds() const { return m_rowKinds; }
    // The cell widgets of a shown row (0 = the first row under the headings).
    QList<QWidget*> rowWidgets(int row) const;

private:
    void attach(DataTableSource* source);
    void handleDataSourceChanged();
    void rebuild();
    void updateFooter();
    QWidget* buildHeading(int column);
    QWidget* buildCell(const DataCell& cell, QWidget* parent) const;

    QList<DataColumn> m_columns;
    int m_rowsPerPage;
    bool m_sortAscending;
    int m_sortColumnIndex;
    QPointer<DataTableSource> m_source;
    QMetaObject::Connection m_sourceConnection;

    int m_firstRowIndex = 0;
    int m_rowCount = 0;
    std::map<int, std::optional<DataRow>> m_rowCache;

    QScrollArea* m_scroll;
    QWidget* m_canvas = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_footerLabel = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QList<RowKind> m_rowKinds;
    QList<QList<QWidget*>> m_rowWidgets;
};
