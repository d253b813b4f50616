#pragma once

#include "entity/json/json_model.h"

#include <QString>

#include <optional>

// The test broadcasts and deletes the Obel and Sarn editions send in the national
// source-system format: each is the payload ("vs") of one IoT-platform command, with the
// command's code and its "t".
//
// The national systems read these objects as fixed text, so their spacing is part of the
// format: ": " after a key, ", " between members and between list items, no blank inside a
// bracket or brace. Values go in as JSON values, never pasted into the text, so a quote, a
// backslash or a control character in a URL is escaped as the envelope escapes it and cannot
// end its string; non-ASCII letters stay as they are.
namespace national_payload {

// A JSON value in the national spacing; strings (keys included) escaped as in jsonText.
QString text(const OrderedJson& value);

struct Command {
    int code = 16; // the suffix of "n": 16 show, 22 delete one schedule, 23 delete all
    qint64 time = 0; // "t": the send time, the same reading as the show's "ThoiGianSanXuat"
    QString payload; // "vs"
    // "vs" as the log shows it, where the payload holds a secret (IotCommand::loggedPayload).
    std::optional<QString> loggedPayload = std::nullopt;
};

// Obel: the audio test bulletin "test-audio" and the FM test bulletin "test-fm" (the
// frequency in kHz), code 16; their deletes, code 22.
Command showAudio(const QString& fileUrl, qint64 durationSeconds, qint64 sendTime);
Command showFm(double megahertz, qint64 sendTime);
Command deleteShowAudio(qint64 sendTime);
Command deleteShowFm(qint64 sendTime);

// The media and author of the Sarn three-zone bulletin (deployment values, sarn_sample.h).
struct SarnSample {
    QString firstVideoUrl; // zone 3
    QString imageUrl; // zone 1
    QString secondVideoUrl; // zone 2
    QString authorFullName;
    QString authorPenName;
    QString authorEmail;
};

// Sarn: the full-screen bulletin of the test file and the three-zone bulletin of the sample,
// code 16; the delete-all, code 23. The sample's links are presigned: the three-zone command's
// logged payload has their queries masked.
Command showOneZone(const QString& fileUrl, qint64 durationSeconds, qint64 sendTime);
Command showThreeZone(const SarnSample& sample, qint64 sendTime);
Command deleteAll(qint64 sendTime);

} // namespace national_payload
