#pragma once

#include "bloc/iot/iot_command.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Commands and the exact envelope text each must give (kept out of the moc'd test file).
struct EnvelopeCase {
    const char* name;
    IotCommand command;
    QByteArray text;
    bool payloadIsJson; // decoding "vs" gives the payload back
};
QList<EnvelopeCase> envelopeCases();

// The exact compact JSON of the test-show bulletins the writer table expects, at the clock
// 1765843200 / second of day 30000.
QByteArray audioBulletin(); // 29 s file, crc 123, size 456
QByteArray fmBulletin(const QByteArray& kilohertz);

// The streamback start of device TARN0001 to a source URL with a password, 300 s, and its stop.
QByteArray streambackStartText();
QByteArray streambackStopText();
