#pragma once

#include <QStringList>

class BlocMqtt;
class QWidget;

namespace new_subscription {

// The subscription dialog "new subscription": a topic, a QoS chip (0 each time it opens) and
// "Confirm", which subscribes through the bloc and closes, or logs the refusal and stays open.
void dialogNewSubscription(const QStringList& topics, QWidget* context, BlocMqtt* bloc);

} // namespace new_subscription
