#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

// Requests to the label print service: a POST with the print header set, on a connection of its
// own that is closed once the reply has been read.
namespace label_print {

struct PrintReply {
    int status = 0;
    QByteArray body;
};

// The failure kind: the service cannot be reached, the connection breaks, the URL is unusable.
class PrintServiceError : public std::runtime_error {
public:
    explicit PrintServiceError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
    QString text() const { return QString::fromStdString(what()); }
};

QCoro::Task<PrintReply> postToPrintService(QString url, QByteArray body);

} // namespace label_print
