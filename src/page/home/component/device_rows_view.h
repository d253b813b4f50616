#pragma once

#include "entity/device_excel.h"

#include <QAbstractTableModel>
#include <QList>
#include <QTableView>

#include <array>
#include <vector>

// The print dialog's imported rows as a table: the row's number counted from 1, the device id, the
// verification code and the IMSI. A cell shows its value bounded as shown_text::bounded and names
// itself to assistive tools with what it shows; WholeRole gives the value itself, for copying.
class DeviceRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, DeviceId, VCode, Imsi, ColumnCount };
    static constexpr int WholeRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<DeviceExcel> rows);
    const QList<DeviceExcel>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Only the id and the verification code are selectable, as the dialog always had them.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString whole(const QModelIndex& index) const;

    QList<DeviceExcel> m_rows;
};

// The rows in the dialog: one line per row, every line as high as the others, and only the lines
// on screen laid out and drawn, so a list of any length shows at once and every row stays a scroll
// away. Each column is as wide as the widest text it holds (the space left over shared out), and
// the list scrolls sideways where the columns need more than its width; a column stops at
// kWidestColumn, and a cell cut there, or cut for its length or its line breaks, shows its text
// in a tool tip. The copy key and the context menu's "Copy" take the selected cell's whole value,
// never the bounded text it shows.
class DeviceRowsView : public QTableView {
    Q_OBJECT
public:
    // Wider than a window on any screen: a text past it is not read in one look anyway.
    static constexpr int kWidestColumn = 3840;

    explicit DeviceRowsView(QWidget* parent = nullptr);

    DeviceRowsModel* rows() const { return m_model; }
    void setRows(const QList<DeviceExcel>& rows);

    // The selected cell's whole value; empty when none is selected.
    QString selectedValue() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void copySelected();
    // The width each column's texts need, from every row's text; then the columns' widths.
    void measure();
    void layoutColumns();
    // The space a cell's text has beside it, on each side, as the style draws it.
    int textMargin() const;
    bool showsCut(const QModelIndex& index) const;

    DeviceRowsModel* m_model;
    std::array<int, DeviceRowsModel::ColumnCount> m_needed {};
    // Each BMP character's advance in the view's font, filled as characters are met (negative until
    // then); emptied when the font changes.
    std::vector<float> m_advances;
};
