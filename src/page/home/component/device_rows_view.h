#pragma once

#include "entity/device_excel.h"

#include <QAbstractTableModel>
#include <QList>
#include <QTableView>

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
// away. The copy key and the context menu's "Copy" take the selected cell's whole value, never the
// bounded text it shows.
class DeviceRowsView : public QTableView {
    Q_OBJECT
public:
    explicit DeviceRowsView(QWidget* parent = nullptr);

    DeviceRowsModel* rows() const { return m_model; }
    void setRows(const QList<DeviceExcel>& rows);

    // The selected cell's whole value; empty when none is selected.
    QString selectedValue() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void copySelected();

    DeviceRowsModel* m_model;
};
