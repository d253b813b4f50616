/*
 * Lets the user look through a media library by type, name and page. Radios, search button and
 * pager lead to ask(), which hands the request to the bloc; nothing is returned there. Answers
 * arrive through the bloc's streams, whose handlers fill the table, feed the pager and keep the
 * chosen type and the sorting in step. The table is made with the first page and refilled by later
 * ones, each page bringing its own item list and source. A missing owner turns requests and
 * listening off.
 */
#include "widgets/media_library_browser.h"

#include "bloc/media_library.h"
#include "widgets/choice_buttons.h"
#include "widgets/icons.h"
#include "widgets/labelled_field.h"
#include "widgets/media_pager.h"
#include "widgets/palette_colors.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace palette_colors;

MediaLibraryBrowser::MediaLibraryBrowser(MediaLibraryBloc* bloc, SourceFactory makeSource, QWidget* parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_owner(bloc ? bloc->mediaLibraryOwner() : nullptr)
    , m_makeSource(std::move(makeSource))
    , m_types(new QButtonGroup(this))
{
    setFixedSize(500, 430);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, white);
    content->setPalette(pal);
    content->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Type row.
    auto* typeRow = new QHBoxLayout;
    typeRow->setSpacing(6);
    const std::pair<const char*, int> types[]
        = { { "Tất cả", -1 }, { "File", 1 }, { "Link", 3 }, { "FM", 2 }, { "Header", 5 } };
    for (const auto& [label, value] : types) {
        auto* radio = new ChoiceRadioButton(QString::fromUtf8(label), content);
        QFont f = radio->font();
        f.setPixelSize(12);
        radio->setFont(f);
        // The button at 80 % of its usual size.
        const int indicator
            = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) * 4 / 5;
        radio->setStyleSheet(
            QStringLiteral("QRadioButton::indicator { width: %1px; height: %1px; }").arg(indicator));
        // Button-group ids cannot hold -1, so the radios keep their own map.
        m_types->addButton(radio);
        m_typeRadios.insert(value, radio);
        typeRow->addWidget(radio);
        // Copies the number under its own name, since the array it comes from is gone by the time
        // of a click.
        connect(radio, &QRadioButton::clicked, this, [this, type = value] {
            if (!m_owner)
                return;
            // m_chosenType changes when the stream reports the type, not here, so the request
            // below is given the number directly.
            m_bloc->sinkTypeMedia(type);
            // A new type starts over with no name, whatever the field holds.
            askFirstPage(QString(), type);
        });
    }
    typeRow->addStretch();
    // Needs m_chosenType to start as one of the five keys above, because value() gives null for
    // others. setChecked() does not emit clicked(), so this asks for nothing.
    m_typeRadios.value(m_chosenType)->setChecked(true);
    column->addLayout(typeRow);

    // Search row.
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    auto* search = new QToolButton(content);
    search->setFixedSize(35, 35);
    search->setIcon(icons::icon(icons::Kind::Search, white));
    search->setIconSize(QSize(15, 15));
    search->setAccessibleName(QStringLiteral("search"));
    search->setObjectName(QStringLiteral("search"));
    search->setCursor(Qt::PointingHandCursor);
    search->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; }").arg(css(red)));
    connect(search, &QToolButton::clicked, this, [this] { askFirstPage(m_nameField->text(), m_chosenType); });
    searchRow->addWidget(search);
    m_nameField = new LabelledField(QStringLiteral("tên media"), content, withOpacity(black, 0.5));
    m_nameField->setObjectName(QStringLiteral("tên media"));
    m_nameField->setFixedHeight(45);
    m_nameField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; font-size: 12px; padding: 0 8px; }"
                       "QLineEdit:focus { border: 1px solid %2; }")
            .arg(css(grey), css(red)));
    // Enter in the field does not search: only the button does.
    searchRow->addWidget(m_nameField, 1);
    column->addLayout(searchRow);

    // List area.
    m_listArea = new QVBoxLayout;
    // Both notes sit in the list area from the start; the first page or an empty result takes
    // "loading" away.
    m_loading = new QLabel(QStringLiteral("loading"), content);
    m_listArea->addWidget(m_loading);
    m_empty = new QLabel(QStringLiteral("empty"), content);
    m_empty->hide();
    m_listArea->addWidget(m_empty);
    column->addLayout(m_listArea);

    // Pager.
    m_pager = new MediaPager(
        [this](qint64 offset, const QString& name, int type) { ask(offset, name, type); }, content);
    column->addWidget(m_pager);
    column->addStretch();
    scroll->setWidget(content);

    // Without an owner there is nothing to listen to or to ask, so the browser stays at "loading".
    if (!m_owner)
        return;
    m_bloc->streamTypeMedia().listen(this, [this](int type) {
        m_chosenType = type;
        if (QRadioButton* radio = m_typeRadios.value(type))
            radio->setChecked(true);
    });
    m_bloc->streamMedias().listen(this, [this](const MediaResponse& page) { showPage(page); });
    // The pager asks with the search as it stands when a page with items arrives.
    m_bloc->streamTotalMediaInfo().listen(
        this, [this](qint64 total) { m_pager->setTotal(total, m_nameField->text(), m_chosenType); });
    m_bloc->streamPageMedia().listen(this, [this](int page) {
        m_pager->setPageNumber(page);
        // Page 0 comes back only for a first page without items.
        if (page == 0 && m_showsEmptyResult)
            showEmptyResult();
    });
    // Column and direction arrive separately, so both handlers store their half and pass on the
    // pair. Before the first page there is no table, and the stored values go into its constructor
    // instead.
    m_bloc->streamColumnIndex().listen(this, [this](int column) {
        m_sortColumnIndex = column;
        if (m_table)
            m_table->setSort(m_sortColumnIndex, m_sortAscending);
    });
    m_bloc->streamAscending().listen(this, [this](bool ascending) {
        m_sortAscending = ascending;
        if (m_table)
            m_table->setSort(m_sortColumnIndex, m_sortAscending);
    });

    // The list shows "loading" until the first page: asked for once, here.
    askFirstPage(QString(), m_chosenType);
}

void MediaLibraryBrowser::ask(qint64 offset, const QString& name, int type)
{
    if (m_owner)
        m_bloc->getMedias(offset, name, type);
}

void MediaLibraryBrowser::askFirstPage(const QString& name, int type)
{
    // Puts the pager back to the start as well, so that it agrees with the offset asked for.
    m_pager->setOffset(0);
    ask(0, name, type);
}

void MediaLibraryBrowser::showPage(const MediaResponse& page)
{
    m_items = std::make_shared<QList<MediaFileInfo>>(page.items);
    // An existing table still holds the old source until setArguments() gives it the new one, so
    // the old one is kept here and deleted last, once control is back in the event loop.
    QPointer<MediaLibrarySource> old = m_source;
    m_source = m_makeSource(m_items, this);
    const QList<DataColumn> columns
        = MediaLibrarySource::columns([this](int column, bool ascending) { sortByName(column, ascending); });
    // A page is drawn whole, each row its own widgets; a server that sends more items than the
    // page asked for has the table page through them itself, a page's rows at a time, with its
    // footer, so no reply holds the window and every item stays within reach.
    const int count = int(m_items->size());
    // A reply of exactly pageLimit items is not over-long: it is shown without the footer. A
    // shorter reply gets as many rows as it has items.
    const bool overLong = count > media_library::pageLimit;
    const int rows = overLong ? media_library::pageLimit : count;
    m_empty->hide();
    if (!m_table) {
        m_loading->hide();
        m_table
            = new PaginatedDataTableCustom(columns, rows, m_sortAscending, m_sortColumnIndex, m_source, this);
        m_listArea->addWidget(m_table);
    } else {
        m_table->setArguments(columns, rows, m_sortAscending, m_sortColumnIndex, m_source);
        // The table may have been paged further into an over-long reply; the new items are shown
        // from their start.
        m_table->firstPage();
    }
    m_table->setFooterVisible(overLong);
    m_table->show();
    if (old)
        old->deleteLater();
}

void MediaLibraryBrowser::showEmptyResult()
{
    // An empty result can be the very first answer, when "loading" still stands and no table
    // exists.
    m_loading->hide();
    if (m_table)
        m_table->hide();
    m_empty->show();
    m_pager->hide();
}

void MediaLibraryBrowser::sortByName(int column, bool ascending)
{
    if (!m_source || !m_owner)
        return;
    // Sorts by name whatever the column number is. Column and direction go to the bloc rather than
    // to the table; the stream handlers set up in the constructor pass them on to it.
    m_source->sort([](const MediaFileInfo& item) { return item.name; }, ascending);
    m_bloc->sinkColumnIndex(column);
    m_bloc->sinkAscending(ascending);
}
