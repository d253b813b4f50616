#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The codes after ":d:" in a command's name: what the device is told.
enum class IotCode {
    Show = 16, // play, stop or delete a show, or take a bulletin
    Streamback = 18, // start or stop the device's streamback
    DeleteSchedule = 22, // delete one national schedule
    DeleteAll = 23, // delete every national schedule of the source
};

// One command for one device through the IoT platform. It travels only as text: the compact
// JSON array of one object {"n": id + ":d:" + code, "t": integer, "vs": payload as a string}.
// The payload is itself JSON text, so its quotes and backslashes are escaped once more inside
// "vs"; non-ASCII letters stay as they are.
struct IotCommand {
    QString deviceId;
    IotCode code = IotCode::Show;
    qint64 t = 0; // Unix seconds, or 0 (streamback)
    QString payload; // the JSON text carried in "vs"
    // The payload as the log shows it, written from values whose secrets were masked before
    // they were encoded; none when the payload holds no secret.
    std::optional<QString> loggedPayload = std::nullopt;

    // deviceId + ":d:" + code; ":d:16" alone for an empty id.
    QString name() const;
    // The envelope, byte for byte (UTF-8).
    QByteArray text() const;
    // The envelope as the log shows it: around the logged payload where there is one.
    QByteArray logText() const;
};
