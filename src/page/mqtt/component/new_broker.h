#pragma once

#include "entity/mqtt_client_info.h"

#include <optional>

class BlocMqtt;
class QLineEdit;
class QWidget;

namespace new_broker {

// The broker dialog "new connection": empty (with a fresh "mqtt-tool-" client id) for a new
// profile, or filled from `profile`. "Connect" stores the profile and has the bloc connect it 1 s
// later, unless something else is chosen first (another connect, a disconnect, edit or delete, or
// leaving the page); a profile that cannot be stored is shown as "fail " and the store's error,
// and the dialog stays open as typed. A stored password that cannot be opened leaves the field
// empty with a notice; left empty, it stays stored as it is.
void dialogNewBroker(QWidget* context, BlocMqtt* bloc, const std::optional<MqttClientInfo>& profile);

// One labelled row: the label 150 wide, then the field 50 high, named after the label.
QWidget* textFieldItem(QLineEdit* field, const QString& label);

// "mqtt-tool-" and the last group of a fresh version-4 UUID.
QString newClientId();

} // namespace new_broker
