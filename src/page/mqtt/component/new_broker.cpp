/*
 * Builds the dialog that creates or edits an MQTT connection profile and, on Connect, checks the
 * port, stores the profile and only then replaces the running connection. The text fields are read
 * at the tap, while the SSL/TLS choice travels through the bloc's bool stream and is taken from
 * what that stream last said. The bloc is held by a guarded pointer because the dialog does not
 * own it.
 */
#include "page/mqtt/component/new_broker.h"

#include "bloc/bloc_mqtt.h"
#include "page/mqtt/component/dialog_parts.h"
#include "platform/credential_protection.h"
#include "platform/debug_log.h"
#include "widgets/buttons.h"
#include "widgets/choice_buttons.h"
#include "widgets/dialog_card.h"
#include "widgets/dialog_overlay.h"
#include "widgets/palette_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

using namespace palette_colors;

namespace new_broker {

QString newClientId()
{
    // Without braces a UUID is five groups joined by '-', and section -1 is the last one, twelve
    // hex digits. The id is therefore 10 + 12 = 22 characters long, within the 23 that MQTT
    // obliges servers to accept.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QStringLiteral("mqtt-tool-") + uuid.section(QLatin1Char('-'), -1);
}

QWidget* textFieldItem(QLineEdit* field, const QString& label)
{
    // The row takes the field over as its child but has no parent itself until the caller adds it
    // to a layout.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 5, 0, 5);
    QLabel* name = mqtt_dialog_parts::fieldLabel(label, row);
    name->setBuddy(field);
    field->setParent(row);
    field->setAccessibleName(label);
    field->setFixedHeight(50);
    field->setStyleSheet(mqtt_dialog_parts::fieldStyle());
    layout->addWidget(name);
    layout->addWidget(field, 1);
    return row;
}

void dialogNewBroker(QWidget* context, BlocMqtt* bloc, const std::optional<MqttClientInfo>& profile)
{
    auto* card = new DialogCard(16, QStringLiteral("new connection"));
    QScrollArea* scroll = mqtt_dialog_parts::scrollingContent(600, 600, card);
    QWidget* content = scroll->widget();
    // Relies on scrollingContent() giving the inner widget a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(content->layout());

    const MqttClientInfo initial = profile.value_or(
        MqttClientInfo { QString(), newClientId(), QString(), 0, QString(), QString(), false, false });
    auto field = [&](const QString& label, const QString& text) {
        auto* edit = new QLineEdit(text);
        column->addWidget(textFieldItem(edit, label));
        return edit;
    };
    QLineEdit* name = field(QStringLiteral("Name"), initial.Name);
    QLineEdit* clientId = field(QStringLiteral("Client ID"), initial.ClientId);
    QLineEdit* host = field(QStringLiteral("ServerAddress"), initial.Host);
    // A new profile shows an empty port instead of its initial 0, which the range check on Connect
    // would refuse anyway.
    QLineEdit* port
        = field(QStringLiteral("ServerPort"), profile ? QString::number(initial.Port) : QString());
    QLineEdit* user = field(QStringLiteral("Username"), initial.Username);
    QLineEdit* password = field(QStringLiteral("Password"), initial.Password);
    password->setEchoMode(QLineEdit::Password);
    // A placeholder is visible only while the field is empty, so the notice gives way as soon as a
    // password is typed.
    if (profile && bloc && bloc->passwordUnopened(profile->ClientId))
        password->setPlaceholderText(credential_protection::enterAgainNotice());

    auto* tlsRow = new QWidget(content);
    auto* tlsLayout = new QHBoxLayout(tlsRow);
    tlsLayout->setContentsMargins(0, 5, 0, 5);
    tlsLayout->addWidget(mqtt_dialog_parts::fieldLabel(QStringLiteral("SSL/TLS"), tlsRow));
    auto* tls = new ChoiceCheckBox(QString(), tlsRow);
    tls->setAccessibleName(QStringLiteral("SSL/TLS"));
    tls->setChecked(initial.SSLTLS);
    tlsLayout->addWidget(tls);
    tlsLayout->addStretch();
    column->addWidget(tlsRow);
    column->addSpacing(10);

    auto* connectButton = new ButtonAction(QStringLiteral("Connect"), lightBlue, 40, 100, {}, content);
    column->addWidget(connectButton, 0, Qt::AlignLeft);
    column->addStretch();
    card->body()->addWidget(scroll);

    // The check box shows what the bloc's stream last said; the dialog's choice follows it.
    auto choice = std::make_shared<bool>(initial.SSLTLS);
    QPointer<BlocMqtt> blocGuard(bloc);
    QObject::connect(tls, &QCheckBox::toggled, tls, [blocGuard, tls](bool on) {
        if (blocGuard)
            blocGuard->sinkBool(on);
        else
            tls->setChecked(!on);
    });
    if (bloc) {
        // A click already shows its new state, so the echo only resets a differing box.
        bloc->streamBool().listen(tls, [tls, choice](const bool& on) {
            *choice = on;
            if (tls->isChecked() != on) {
                // Without the blocker, correcting the box would emit toggled and send the value
                // into the bloc's sink once more.
                const QSignalBlocker quiet(tls);
                tls->setChecked(on);
            }
        });
    }

    DialogOverlay* overlay = DialogOverlay::open(context, card);
    // Capturing by value copies the shared pointer, not the bool, so the action sees the
    // listener's latest choice and not the one at opening.
    connectButton->setTapAction([=] {
        if (!blocGuard)
            return;
        bool ok = false;
        // Spaces around the number are accepted, but an empty text, hex notation, 0 or 70000 is
        // refused, and the dialog then stays open.
        const qlonglong portNumber = port->text().trimmed().toLongLong(&ok, 10);
        if (!ok || portNumber < 1 || portNumber > 65535) {
            debugLog(QStringLiteral("ServerPort is not a port number: ") + port->text());
            return;
        }
        // Filled by position, so the values must keep the member order of MqttClientInfo. Only the
        // port is trimmed; the other texts go in as typed.
        const MqttClientInfo made { name->text(), clientId->text(), host->text(), portNumber, user->text(),
            password->text(), *choice, false };
        // Stored first: a profile that cannot be stored says so and changes nothing else, the
        // dialog left open with what was typed.
        try {
            blocGuard->storeProfile(made);
        } catch (const std::exception& error) {
            blocGuard->sinkMessage(BlocMqtt::failedWrite(error));
            return;
        }
        // The old connection is dropped before the new one is requested with a delay, and the
        // dialog closes without waiting for the outcome.
        blocGuard->disConnectMqtt();
        blocGuard->connectMqttLater(made, {}, 1000);
        overlay->closeDialog();
    });
}

} // namespace new_broker
