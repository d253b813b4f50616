#pragma once

#include "bloc/bloc_base.h"
#include "bloc/print/label_job.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The exchange with the label print service: post the job (twice for four labels), then ask for
// the job's status and show its answer. Device blocs and the home bloc word their texts apart.
namespace label_print {

enum class PrintTexts { Device, Home };

// Where one bloc's print texts go. Texts are dropped once the bloc is gone or its page has left,
// on every path.
struct PrintReporter {
    OwnerGuard<QObject> bloc;
    std::function<void(const QString&)> sinkMessage;
    PrintTexts texts = PrintTexts::Device;

    void push(const QString& text) const;
};

// Reads the label settings, builds the family's job and sends it as sendLabelJob does. A stored
// settings text that cannot be decoded is logged and nothing is sent.
QCoro::Task<> printLabel(
    PrintReporter reporter, LabelFamily family, LabelRequest request, QString printUrl, int count);

// Posts a built job to `printUrl` (twice when it asks for it), running the job reply handler after
// each post. Completes when the last handler has run; the status checks the handlers start run on
// by themselves. A failed post ends it. Never throws.
QCoro::Task<> sendLabelJob(PrintReporter reporter, LabelJob job, QString printUrl);

// Posts the job reply's body, unchanged, to printUrl + "/checkStatus" and shows the answer.
QCoro::Task<> checkPrintStatus(PrintReporter reporter, QByteArray replyBody, QString printUrl);

} // namespace label_print
