/*
 * Turns taps on four arrows into requests for an offset, ten items to a page. A tap only records
 * the offset and calls the request; the total, search and page number change when the owner
 * reports the arrived page through setTotal and setPageNumber.
 */
#include "widgets/media_pager.h"

#include "widgets/icons.h"
#include "widgets/palette_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace palette_colors;

namespace {
constexpr qint64 pageSize = 10;
}

MediaPager::MediaPager(Request request, QWidget* parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_totalLabel(new QLabel(this))
    , m_pageLabel(new QLabel(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    QFont totalFont = m_totalLabel->font();
    totalFont.setPixelSize(13);
    m_totalLabel->setFont(totalFont);
    m_totalLabel->setStyleSheet(QStringLiteral("color: %1;").arg(css(red)));
    row->addWidget(m_totalLabel);

    auto arrow = [this, row](icons::Kind kind, const QString& name, void (MediaPager::*move)()) {
        QToolButton* button = icons::iconButton(kind, name, this, 20, black);
        connect(button, &QToolButton::clicked, this, move);
        row->addWidget(button);
    };
    arrow(icons::Kind::FirstPage, QStringLiteral("first"), &MediaPager::first);
    arrow(icons::Kind::PreviousPage, QStringLiteral("previous"), &MediaPager::previous);
    QFont pageFont = m_pageLabel->font();
    pageFont.setPixelSize(12);
    m_pageLabel->setFont(pageFont);
    row->addWidget(m_pageLabel);
    arrow(icons::Kind::NextPage, QStringLiteral("next"), &MediaPager::next);
    arrow(icons::Kind::LastPage, QStringLiteral("last"), &MediaPager::last);
    row->addSpacing(20);

    // Sets both labels and, with a total of 0, starts the pager hidden.
    setPageNumber(1);
    setTotal(0, QString(), -1);
}

void MediaPager::setTotal(qint64 total, const QString& name, int type)
{
    m_total = total;
    m_name = name;
    m_type = type;
    m_totalLabel->setText(QString::number(total) + QStringLiteral(" kết quả"));
    setVisible(total > 0);
}

void MediaPager::setPageNumber(int page)
{
    m_page = page;
    m_pageLabel->setText(QStringLiteral(" trang ") + QString::number(page));
}

void MediaPager::ask(qint64 offset)
{
    // Stored before the request runs, so a handler that calls setOffset has the last word.
    m_offset = offset;
    if (m_request)
        m_request(offset, m_name, m_type);
}

void MediaPager::first()
{
    ask(0);
}

void MediaPager::previous()
{
    if (m_offset > 0)
        ask(m_offset - pageSize);
}

void MediaPager::next()
{
    // With 25 results, offsets 0 and 10 are below 15 and move on, while 20 stops. The page number
    // counts from 1, so page 2 asks for offset 20.
    if (m_offset < m_total - pageSize)
        ask(qint64(m_page) * pageSize);
}

// With 30 results this asks for 29 / 10 * 10 = 20, with 31 for 30.
void MediaPager::last()
{
    // The last page that holds items: a total that is a multiple of ten must not land past it.
    ask(m_total > 0 ? (m_total - 1) / pageSize * pageSize : 0);
}
