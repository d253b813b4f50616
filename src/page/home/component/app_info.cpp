/*
 * Builds a card with a scrolling list of version notes, newest first, and opens it over the given
 * widget. The notes are fixed text, each version a red heading followed by its lines.
 */
#include "page/home/component/app_info.h"

#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

void app_info::dialogAppInfo(QWidget* context)
{
    auto* card = new DialogCard(16, QStringLiteral("Thông tin ứng dụng"), 16);
    auto* scroll = new QScrollArea(card);
    scroll->setFixedSize(600, 600);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("appInfoList"));
    // The selector names this one widget, so the white background does not spread to the labels
    // inside it.
    list->setStyleSheet(QStringLiteral("QWidget#appInfoList { background: white; }"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    auto version = [list](const QString& text) {
        auto* label = new QLabel(text, list);
        label->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold;").arg(palette_colors::css(palette_colors::red)));
        return label;
    };
    auto line = [list](const QString& text) { return new QLabel(text, list); };
    layout->addWidget(version(QStringLiteral("v1.7.4")));
    layout->addWidget(line(QStringLiteral("- Thêm cấu hình tùy chỉnh in tem")));
    layout->addSpacing(10);
    layout->addWidget(version(QStringLiteral("v1.7.1")));
    layout->addWidget(line(QStringLiteral("- Sửa font chữ in tem")));
    layout->addWidget(line(QStringLiteral("- Bổ sung test ENC-V3, HTN-SARN")));
    layout->addWidget(line(QStringLiteral("- Hiển thị tên tester")));
    // The scroll area stretches the list to its own height; this takes up the spare room and keeps
    // the lines at the top.
    layout->addStretch();
    scroll->setWidget(list);
    card->body()->addWidget(scroll);
    DialogOverlay::open(context, card);
}
