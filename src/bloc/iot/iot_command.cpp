#include "bloc/iot/iot_command.h"

#include "entity/json/json_model.h"

QString IotCommand::name() const
{
    return deviceId + QStringLiteral(":d:") + QString::number(int(code));
}

QByteArray IotCommand::text() const
{
    OrderedJson command = OrderedJson::object();
    command["n"] = name();
    command["t"] = t;
    command["vs"] = payload;
    // The JSON writer escapes quotes, backslashes and control characters and keeps the rest.
    return encodeJson(OrderedJson::array({ command }));
}
