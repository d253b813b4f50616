/*
 * Builds the subscription dialog and ties it to the bloc. A click on a QoS chip only sends the
 * level to the bloc; the listener on the bloc's QoS stream then recolours the chips and stores the
 * level that Confirm reads. Confirm passes the topics, the typed topic and that level to the bloc.
 * The click handlers hold the bloc through a guarded pointer, so they do nothing once it is gone.
 */
#include "page/mqtt/component/new_subscription.h"

#include "bloc/bloc_mqtt.h"
#include "page/mqtt/component/dialog_parts.h"
#include "platform/debug_log.h"
#include "widgets/buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

using namespace palette_colors;

namespace new_subscription {

namespace {

// The chosen chip is full green, the others the same green at 0.2 opacity; the property carries
// the same state for code that cannot read it from the colour.
void styleChip(QPushButton* chip, bool chosen)
{
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                       "border-radius: 12px; padding: 4px 10px; font-size: 13px; }")
                            .arg(css(chosen ? green : withOpacity(green, 0.2))));
    chip->setProperty("chosen", chosen);
}

} // namespace

void dialogNewSubscription(const QStringList& topics, QWidget* context, BlocMqtt* bloc)
{
    auto* card = new DialogCard(16, QStringLiteral("new subscription"));
    QScrollArea* scroll = mqtt_dialog_parts::scrollingContent(500, 280, card);
    QWidget* content = scroll->widget();
    auto* column = static_cast<QVBoxLayout*>(content->layout());

    column->addWidget(mqtt_dialog_parts::fieldLabel(QStringLiteral("topic"), content));
    column->addSpacing(5);
    auto* topic = new QLineEdit(content);
    topic->setAccessibleName(QStringLiteral("topic"));
    topic->setFixedHeight(50);
    topic->setStyleSheet(mqtt_dialog_parts::fieldStyle());
    column->addWidget(topic);
    column->addSpacing(10);
    column->addWidget(mqtt_dialog_parts::fieldLabel(QStringLiteral("qos"), content));
    column->addSpacing(5);

    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(5);
    chipRow->addStretch();
    // A name's index is the QoS level sent to the bloc, so their order must stay.
    const std::array<QString, 3> names { QStringLiteral("0: At most once"),
        QStringLiteral("1: At least once"), QStringLiteral("2: Exactly once") };
    std::array<QPushButton*, 3> chips {};
    QPointer<BlocMqtt> blocGuard(bloc);
    for (int level = 0; level < 3; ++level) {
        auto* chip = new QPushButton(names[level], content);
        chip->setAccessibleName(names[level]);
        chip->setCursor(Qt::PointingHandCursor);
        // Agrees with the 0 that `chosen` starts from, until the stream delivers a level.
        styleChip(chip, level == 0);
        QObject::connect(chip, &QPushButton::clicked, chip, [blocGuard, level] {
            if (blocGuard)
                blocGuard->sinkQosSelect(level);
        });
        chips[level] = chip;
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    column->addLayout(chipRow);
    column->addSpacing(50);
    auto* confirm = new ButtonAction(QStringLiteral("Confirm"), lightBlue, 40, 100, {}, content);
    column->addWidget(confirm, 0, Qt::AlignRight);
    column->addStretch();
    card->body()->addWidget(scroll);

    // Every opening starts at level 0, whatever was chosen before.
    auto chosen = std::make_shared<int>(0);
    if (bloc) {
        // This lambda and the one on Confirm share the int, which therefore outlives this
        // function.
        bloc->streamQosSelect().listen(content, [chips, chosen](const int& level) {
            *chosen = level;
            for (int i = 0; i < 3; ++i)
                styleChip(chips[i], i == level);
        });
    }

    DialogOverlay* overlay = DialogOverlay::open(context, card);
    // Set after opening, because the action needs the overlay.
    confirm->setTapAction([=] {
        if (!blocGuard)
            return;
        // A throw skips closeDialog, so the typed topic stays for another try.
        try {
            blocGuard->doSubscribe(topics, topic->text(), *chosen);
        } catch (const std::exception& error) {
            debugLog(QString::fromUtf8(error.what()));
            return;
        }
        overlay->closeDialog();
    });
}

} // namespace new_subscription
