/*
 * Builds the page as one column of rows and ties it to the bloc found from the parent widget.
 * Messages, playlists, the selection and the device info flow from the bloc's streams into the
 * widgets; the technician's pick goes back through sinkPlSelect(), and the two tiles send a show
 * made from the ID field and m_chosen. The chooser's rows follow the order of m_playlists, so one
 * index serves both. The widgets must exist before applyWidth() runs and before the streams are
 * listened to, because both use them without a null check.
 */
#include "page/v4/tarn_v4_page.h"

#include "utils/util.h"
#include "widgets/bloc_provider.h"
#include "widgets/buttons.h"
#include "widgets/labelled_field.h"
#include "widgets/palette_colors.h"
#include "widgets/plain_label.h"
#include "widgets/tile_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>

#include <chrono>

using namespace palette_colors;

namespace {

// Shared by the ID field, the chooser and the box inside it, so that the two rows keep one height.
constexpr int kFieldHeight = 50;

// A light grey tile with centred text: the page's two show buttons.
class ShowTile : public TileButton {
public:
    ShowTile(const QString& text, TapAction onTap, QWidget* parent = nullptr)
        : TileButton(text, std::move(onTap), parent)
    {
        setFixedSize(120, 60);
    }

protected:
    // Paints the whole tile itself. The press tint goes over the grey fill but under the text, so
    // the text keeps its colour while the tile is pressed. The 4 px inset on each side leaves 112
    // of the 120 px for the text.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(shape, withOpacity(grey, 0.2));
        drawPressTint(painter, shape);
        drawCentredText(painter, QRectF(rect()).adjusted(4, 0, -4, 0), text(), 14, black);
    }
};

} // namespace

TarnV4Page::TarnV4Page(QWidget* parent)
    : DevicePageSkeleton(parent)
    , m_bloc(BlocProvider<BlocTarnV4>::of(parent))
{
    setObjectName(QStringLiteral("TarnV4Page"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, white);
    setPalette(pal);
    // Without this the white Window colour set above would not be painted behind the page's own
    // area.
    setAutoFillBackground(true);

    QVBoxLayout* column = scrollColumn();
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(0);
    column->addWidget(titleRow());

    m_status = new PlainLabel(QStringLiteral("disconnect"));
    m_status->setFixedWidth(120);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    QFont light = m_status->font();
    light.setPixelSize(16);
    light.setWeight(QFont::Light);
    m_status->setFont(light);
    // Sets the same text again, but through showMessage(), so the first text gets its colour by
    // the same rule as the later ones.
    showMessage(m_status->text());
    column->addWidget(m_status, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(deviceID());
    column->addSpacing(10);
    column->addWidget(chooser(), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(buttonRow());
    column->addStretch();
    applyWidth();

    // Without a bloc the page is still drawn but stays idle: no playlists arrive, and sendShow()
    // returns early.
    if (!m_bloc)
        return;
    m_bloc->streamMessage().listen(this, [this](const QString& text) { showMessage(text); });
    m_bloc->streamPlaylist().listen(
        this, [this](const QList<playlist::Playlist>& playlists) { showPlaylists(playlists); });
    // Moves the box to the bloc's selection. setCurrentIndex() does not emit activated(), so this
    // cannot feed the selection back to the bloc in a loop. A playlist that is not in the list
    // leaves the box as it is; of equal entries the first is shown.
    m_bloc->streamPlSelect().listen(this, [this](const playlist::Playlist& selected) {
        const qsizetype index = m_playlists.indexOf(selected);
        if (index >= 0)
            m_playlistBox->setCurrentIndex(int(index));
    });
    m_bloc->streamDeviceInfo().listen(this, [this](const DeviceInfo& info) { m_id->setText(info.tarnId); });
    connect(this, &DevicePageSkeleton::left, this, [this] { m_bloc->disconnectMqtt(); });
    // Comes last, so that the listeners above are in place for whatever the login brings.
    m_bloc->login();
}

QString TarnV4Page::mediaListText(const playlist::Playlist& playlist)
{
    return jsonText(playlist.toJson()["Medias"]);
}

// The duration is taken as whole seconds. The text is for display only; the choice goes by row, so
// two playlists may share the same text.
QString TarnV4Page::itemText(const playlist::Playlist& playlist)
{
    return playlist.Name + QStringLiteral(" [")
        + util::formatDuration(std::chrono::seconds(playlist.Duration)) + QLatin1Char(']');
}

QWidget* TarnV4Page::titleRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(homeButton(row, 20));
    layout->addSpacing(20);
    auto* title = new QLabel(QStringLiteral("tarn-v4"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addStretch();
    return row;
}

// Green is kept for the exact text "connected"; every other message, "disconnect" included, is
// black.
void TarnV4Page::showMessage(const QString& text)
{
    m_status->setText(text);
    const QColor color = text == QLatin1String("connected") ? green : black;
    m_status->setStyleSheet(QStringLiteral("color: ") + css(color) + QLatin1Char(';'));
}

QWidget* TarnV4Page::deviceID()
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    // Labelled, so "ID" stays in view once an id is typed.
    m_id = new LabelledField(QStringLiteral("ID"));
    // The id goes unquoted into the command and into its topic: digits only, typed or pasted.
    m_id->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_id));
    m_id->setFixedHeight(kFieldHeight);
    row->addWidget(m_id);
    row->addSpacing(10);
    auto* getId = new QPushButton(QStringLiteral("GET ID"));
    getId->setFixedHeight(42);
    getId->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid ") + css(grey)
        + QStringLiteral("; border-radius: 8px; padding: 0 12px; background: transparent; }"));
    // Nothing gives the id yet: the technician types it.
    row->addWidget(getId);
    row->addStretch();
    return box;
}

QWidget* TarnV4Page::chooser()
{
    m_chooser = new QStackedWidget;
    // A fixed height keeps the tiles below from moving when the stack changes between its two
    // views.
    m_chooser->setFixedHeight(kFieldHeight);
    auto* empty = new QLabel(QStringLiteral("playlist empty"));
    empty->setAlignment(Qt::AlignCenter);
    // The order of adding matters: the label becomes view 0 and the box view 1, the numbers
    // showPlaylists() switches between.
    m_chooser->addWidget(empty);
    m_playlistBox = new QComboBox;
    m_playlistBox->setAccessibleName(QStringLiteral("chọn playlist"));
    m_playlistBox->setPlaceholderText(QStringLiteral("chọn playlist"));
    m_playlistBox->setFixedHeight(kFieldHeight);
    // activated() fires for the user's own picks only, not for index changes made by the code. The
    // range check also covers a page without a bloc: m_playlists is then empty, so the handler
    // returns before it reaches m_bloc.
    connect(m_playlistBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_playlists.size())
            return;
        m_chosen = m_playlists[index];
        m_bloc->sinkPlSelect(m_playlists[index]);
    });
    m_chooser->addWidget(m_playlistBox);
    return m_chooser;
}

// Replaces the list and drops the earlier choice, so a tile cannot send a playlist picked from the
// old list. The technician has to pick again after each new list, even if the same playlist is
// still in it.
void TarnV4Page::showPlaylists(const QList<playlist::Playlist>& playlists)
{
    m_playlists = playlists;
    m_chosen.reset();
    m_playlistBox->clear();
    for (const playlist::Playlist& playlist : playlists)
        m_playlistBox->addItem(shown_text::bounded(itemText(playlist)));
    // Index -1 shows the placeholder, so the box does not seem to hold a choice while m_chosen is
    // empty.
    m_playlistBox->setCurrentIndex(-1);
    m_chooser->setCurrentIndex(playlists.isEmpty() ? 0 : 1);
}

QWidget* TarnV4Page::buttonRow()
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Spaced around: each tile has the same room on either side.
    row->addStretch(1);
    row->addWidget(new ShowTile(QStringLiteral("Test phát\nbản tin"), [this] { sendShow(false); }));
    row->addStretch(2);
    row->addWidget(new ShowTile(QStringLiteral("Xóa\nbản tin"), [this] { sendShow(true); }));
    row->addStretch(1);
    return box;
}

// Both tiles end here, so playing and removing carry the same id and media list for the same
// choice. Without an id, a chosen playlist or a bloc, the tap does nothing and shows no message.
void TarnV4Page::sendShow(bool remove)
{
    const QString id = m_id->text();
    if (id.isEmpty() || !m_chosen || !m_bloc)
        return;
    const QString files = mediaListText(*m_chosen);
    if (remove)
        m_bloc->removeShow(id, files);
    else
        m_bloc->testPlayShow(id, files);
}

// The window's width counts, not the page's own. A window of 401 px gives 360, one of 300 px gives
// 260, and anything up to 40 px gives 0, since qMax keeps the width from going negative.
void TarnV4Page::applyWidth()
{
    const int windowWidth = window()->width();
    const int w = windowWidth > 400 ? 360 : qMax(0, windowWidth - 40);
    m_id->setFixedWidth(w);
    m_chooser->setFixedWidth(w);
}

void TarnV4Page::resizeEvent(QResizeEvent* event)
{
    DevicePageSkeleton::resizeEvent(event);
    applyWidth();
}
