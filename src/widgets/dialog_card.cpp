/*
 * Builds the white rounded card that dialogs put their content in, with an optional heading above
 * an empty body layout, and a ready-made notice that fills such a card and opens it in the
 * overlay.
 */
#include "widgets/dialog_card.h"

#include "widgets/dialog_overlay.h"
#include "widgets/plain_label.h"

#include <QLabel>
#include <QVBoxLayout>

DialogCard::DialogCard(int radius, const QString& title, int titleSize, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("dialogCard"));
    // The selector names this one object, because a bare QFrame rule would also style the labels
    // inside, which are frames too.
    setStyleSheet(
        QStringLiteral("QFrame#dialogCard { background: white; border-radius: %1px; }").arg(radius));
    auto* outer = new QVBoxLayout(this);
    m_outer = outer;
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(16);
    // Without a title no heading is added, so the body starts at the top margin.
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, this);
        QFont font = heading->font();
        font.setPixelSize(titleSize);
        heading->setFont(font);
        heading->setAlignment(Qt::AlignCenter);
        outer->addWidget(heading);
    }
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_body);
}

void DialogCard::setBodyPadding(int padding)
{
    // The top margin stays as it was: a padding of 0 leaves 20 px above the heading.
    m_outer->setContentsMargins(padding, m_outer->contentsMargins().top(), padding, padding);
}

void showNoticeDialog(QWidget* context, const QString& title, const QString& text)
{
    auto* card = new DialogCard(16, title, 16);
    auto* note = plainLabel(text, card);
    note->setMinimumWidth(320);
    card->body()->addWidget(note);
    DialogOverlay::open(context, card);
}
