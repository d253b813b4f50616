#include "bloc/iot/iot_command.h"

#include "entity/json/json_model.h"

QString IotCommand::name() const
{
    return deviceId + QStringLiteral(":d:") + QString::number(int(code));
}

namespace {

QByteArray envelope(const QString& name, qint64 t, const QString& payload)
{
    OrderedJson command = OrderedJson::object();
    command["n"] = name;
    command["t"] = t;
    command["vs"] = payload;
    // The JSON writer escapes quotes, backslashes and control characters and keeps the rest.
    return encodeJson(OrderedJson::array({ command }));
}

} // namespace

QByteArray IotCommand::text() const
{
    return envelope(name(), t, payload);
}

QByteArray IotCommand::logText() const
{
    return envelope(name(), t, loggedPayload.value_or(payload));
}
