/*
 * Builds the print dialog's body and turns its fields into print requests on the home bloc. State
 * that other parts show goes through the bloc's streams: a clicked chip or an imported list is
 * sunk there, and the body redraws when the stream delivers it. A picked workbook is read in a
 * coroutine while the dialog stays usable, and its rows are appended to the list that the lower
 * print button sends. Since the dialog can close during that reading, the opening function ties
 * the overlay's finish to the body, which then drops the late result.
 */
#include "page/home/component/dialog_print.h"

#include "bloc/bloc_home.h"
#include "bloc/print/device_excel_import.h"
#include "entity/default_records.h"
#include "page/home/component/device_rows_view.h"
#include "platform/debug_log.h"
#include "widgets/buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace dialog_print {
namespace {

FilePicker& filePicker()
{
    // Built on first use, so a picker can be set at any time. It starts as an empty function.
    static FilePicker picker;
    return picker;
}

QString pickFile(QWidget* parent)
{
    // An empty std::function tests false, which leads to the system dialog. A cancelled system
    // dialog returns a null string, which pickerFile catches as an empty path.
    if (filePicker())
        return filePicker()(parent);
    return QFileDialog::getOpenFileName(parent, QString(), QString(), u"xlsx (*.xlsx)"_s);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(u"font-weight: bold;"_s);
    return label;
}

// One labelled field: 40 high, light grey, no border, 12-point text. Its name stays on it as a small
// label over the text, so a filled field still says what it holds.
QLineEdit* textFieldItem(const QString& name, const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setAccessibleName(name);
    field->setToolTip(name);
    field->setFixedHeight(40);
    field->setMinimumWidth(60);
    field->setStyleSheet(
        u"QLineEdit { background: %1; border: none; font-size: 12px; padding: 0 8px; }"_s.arg(
            palette_colors::css(palette_colors::lightGrey)));
    auto* label = new QLabel(name, field);
    // The label lies over the field, so clicks on it have to pass through to the field for the
    // cursor to land there.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(u"QLabel { color: %1; font-size: 10px; background: transparent; }"_s.arg(
        palette_colors::css(palette_colors::blueGrey)));
    label->move(8, 3);
    label->adjustSize();
    // Pushes the typed text 12 pixels down, clear of the small label that starts at y = 3.
    field->setTextMargins(0, 12, 0, 0);
    return field;
}

// The dialog's body; one instance per opening, so the rows and the chosen type start afresh.
class DialogPrint : public QWidget {
public:
    DialogPrint(BlocHome* bloc, QWidget* parent);

    // The dialog has closed: an import still running adds nothing.
    void closed() { m_closed = true; }

private:
    void drawTypes();
    void printOne();
    void printList();
    QCoro::Task<> pickerFile();
    // The busy bar shows while a workbook is being read.
    void readingStarted(const QString& path);
    void readingEnded();

    BlocHome* m_bloc;
    // Rows of the imports finished during this opening, in the order they finished. printList
    // sends this list, while the table gets its rows through the bloc's stream.
    QList<DeviceExcel> m_rows;
    // In force until the stream delivers another type. Its model also decides which chip is green,
    // and its input goes out with each print.
    DeviceType m_type { u"VIREL"_s, u"220VAC/50Hz"_s };
    QList<QPushButton*> m_chips;
    DeviceRowsView* m_rowList;
    QProgressBar* m_reading;
    // Readings in progress. The file button stays enabled during a reading, so there can be more
    // than one.
    int m_readings = 0;
    bool m_closed = false;
    QLineEdit* m_ip;
    QLineEdit* m_manufacture;
    QLineEdit* m_tarnId;
    QLineEdit* m_vcode;
    QLineEdit* m_imsi;
};

DialogPrint::DialogPrint(BlocHome* bloc, QWidget* parent)
    : QWidget(parent)
    , m_bloc(bloc)
{
    // The style sheet selects by this name, so the white background stays on the body and does not
    // spread to its child widgets.
    setObjectName(u"dialogPrintBody"_s);
    setStyleSheet(u"QWidget#dialogPrintBody { background: white; }"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);

    // The caption over the chips, as over the other rows: beside them the row would not fit.
    layout->addWidget(caption(u"LOẠI THIẾT BỊ"_s, this));
    auto* typeRow = new QHBoxLayout;
    for (const DeviceType& type : GlobalVariable::deviceTypes()) {
        auto* chip = new QPushButton(type.model, this);
        chip->setFlat(true);
        chip->setCursor(Qt::PointingHandCursor);
        // The click only tells the bloc; m_type and the colours change when the stream reports
        // back. The type is captured by value, so the handler does not depend on the loop's
        // reference.
        connect(chip, &QPushButton::clicked, this, [this, type] { m_bloc->sinkDeviceType(type); });
        typeRow->addWidget(chip);
        m_chips.append(chip);
    }
    typeRow->addStretch();
    layout->addLayout(typeRow);

    auto* addressRow = new QHBoxLayout;
    m_ip = textFieldItem(u"ip"_s, u"https://192.168.11.102"_s, this);
    m_manufacture = textFieldItem(u"manufacture"_s, u"QUILLA"_s, this);
    addressRow->addWidget(m_ip);
    addressRow->addWidget(m_manufacture);
    layout->addLayout(addressRow);

    layout->addWidget(caption(u"IN MỘT THIẾT BỊ"_s, this));
    auto* oneRow = new QHBoxLayout;
    m_tarnId = textFieldItem(u"tarn-id"_s, QString(), this);
    m_vcode = textFieldItem(u"vcode"_s, QString(), this);
    m_imsi = textFieldItem(u"imsi"_s, QString(), this);
    oneRow->addWidget(m_tarnId);
    oneRow->addWidget(m_vcode);
    oneRow->addWidget(m_imsi);
    oneRow->addWidget(new ButtonAction(
        u"print"_s, palette_colors::lightBlue, 40, 100, [this] { printOne(); }, this));
    layout->addLayout(oneRow);

    layout->addWidget(caption(u"IN DANH SÁCH THIẾT BỊ"_s, this));
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(new ButtonAction(
        u"chọn file"_s, palette_colors::green, 40, 100, [this] { (void)pickerFile(); }, this));
    listRow->addWidget(new ButtonAction(
        u"print"_s, palette_colors::lightBlue, 40, 100, [this] { printList(); }, this));
    m_reading = new QProgressBar(this);
    m_reading->setRange(0, 0); // busy: a workbook's reading has no steps to count
    m_reading->setTextVisible(false);
    m_reading->setFixedSize(120, 8);
    m_reading->hide();
    listRow->addWidget(m_reading);
    listRow->addStretch();
    layout->addLayout(listRow);

    // The list takes the rest of the box and scrolls in it.
    m_rowList = new DeviceRowsView(this);
    m_rowList->setAccessibleName(u"IN DANH SÁCH THIẾT BỊ"_s);
    layout->addWidget(m_rowList, 1);

    // Paints the chips for the initial type. The listeners follow last because they use the chips
    // and the table, which must exist before a first delivery.
    drawTypes();
    m_bloc->streamDeviceType().listen(this, [this](const DeviceType& type) {
        m_type = type;
        drawTypes();
    });
    m_bloc->streamDeviceExcel().listen(
        this, [this](const QList<DeviceExcel>& rows) { m_rowList->setRows(rows); });
}

// The current type's chip is green, the others white.
void DialogPrint::drawTypes()
{
    for (QPushButton* chip : std::as_const(m_chips)) {
        // The chip's text is the model, so it serves as the key: with the initial type, the chip
        // reading "VIREL" turns green.
        const bool current = chip->text() == m_type.model;
        chip->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
            " padding: 4px 10px; font-size: 16px; }"_s.arg(
                palette_colors::css(current ? palette_colors::green : palette_colors::white),
                palette_colors::css(current ? palette_colors::white : palette_colors::black),
                palette_colors::css(palette_colors::lightGrey)));
    }
}

void DialogPrint::printOne()
{
    // The first empty field ends the call with a single message, and nothing is printed.
    for (const QLineEdit* field : { m_tarnId, m_vcode, m_imsi, m_ip, m_manufacture }) {
        if (field->text().isEmpty()) {
            m_bloc->sinkMessage(u"các trường không được để trống"_s);
            return;
        }
    }
    (void)m_bloc->printInformation(m_tarnId->text(), m_vcode->text(), m_imsi->text(), m_type.model,
        m_type.input, m_ip->text(), m_manufacture->text());
}

void DialogPrint::printList()
{
    if (m_ip->text().isEmpty()) {
        m_bloc->sinkMessage(u"ip không được để trống"_s);
        return;
    }
    (void)m_bloc->printFromFile(m_rows, m_type.model, m_type.input, m_ip->text(), m_manufacture->text());
}

// The button drops the returned task, which is fine for a QCoro task: it starts at once and runs
// on without its handle. The path lives in the coroutine's frame, so it outlasts the wait.
QCoro::Task<> DialogPrint::pickerFile()
{
    const QString path = pickFile(this);
    if (path.isEmpty()) {
        debugLog(u"null"_s);
        co_return;
    }
    debugLog(path);
    // Taken before the wait, because the body may be destroyed during it. After resuming, self
    // must be tested before any member is touched, m_closed included; m_closed covers a body that
    // is closed but not yet destroyed.
    QPointer<DialogPrint> self(this);
    readingStarted(path);
    auto importing = label_print::importDevicesFromFile(path);
    QList<DeviceExcel> devices = co_await importing;
    if (!self || self->m_closed)
        co_return; // closed while the workbook was read: nothing shows, not even in a dialog opened since
    readingEnded();
    // A first import is moved in whole and later ones are appended: 3 rows and then 2 give 5.
    // Nothing is compared, so picking the same workbook twice lists its rows twice.
    if (m_rows.isEmpty())
        m_rows = std::move(devices);
    else
        m_rows += std::move(devices);
    // Publishes the whole list, not just the new rows, since the listener replaces what the table
    // holds.
    m_bloc->sinkDeviceExcel(m_rows);
}

void DialogPrint::readingStarted(const QString& path)
{
    ++m_readings;
    // With several readings running, the bar carries the name of the file started last.
    m_reading->setAccessibleName(QFileInfo(path).fileName());
    m_reading->show();
}

void DialogPrint::readingEnded()
{
    // Two overlapping readings count 1, 2, then 1 with the bar still showing, then 0, which hides
    // it.
    if (--m_readings == 0)
        m_reading->hide();
}

} // namespace

void setFilePicker(FilePicker picker)
{
    // Takes effect at the next pick, even in an open dialog, because pickFile looks the picker up
    // on each call.
    filePicker() = std::move(picker);
}

void dialogPrintFromFile(QWidget* context, BlocHome* bloc)
{
    auto* card = new DialogCard(16, u"in thông tin thiết bị"_s, 16);
    auto* scroll = new QScrollArea(card);
    scroll->setFixedSize(600, 600);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body grow to the viewport, which gives the row list its stretch space.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new DialogPrint(bloc, scroll);
    scroll->setWidget(body);
    card->body()->addWidget(scroll);
    DialogOverlay* overlay = DialogOverlay::open(context, card);
    // With the body as context object, the connection ends when the body is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(overlay, &DialogOverlay::finished, body, [body] { body->closed(); });
}

} // namespace dialog_print
