#pragma once

#include "bloc/bloc_base.h"
#include "bloc/media_library.h"
#include "bloc/stream.h"
#include "entity/device_excel.h"
#include "entity/device_type.h"
#include "entity/media_response.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The home screen's bloc: makes sure a settings record is stored, keeps the label printer's
// address for the home print dialog, and owns the streams of the home dialogs. It lives for the
// whole run, under every other page. Its media-library side feeds the picker of the settings
// dialog.
class BlocHome : public BlocBase, public MediaLibraryBloc {
    Q_OBJECT
public:
    BlocHome();
    // Its streams and fields only: nothing is logged, read or stored until start() runs. For a
    // home page built while start-up waits, before its route runs.
    struct Later { };
    explicit BlocHome(Later);
    ~BlocHome() override;

    // The rest of its construction: "Run BlocHome" to the log, then initSetting().
    void start();

    void dispose() override;

    // Reads the stored settings record, storing the default one when there is none.
    void initSetting();

    // The administration-server login; its failures show on the message stream.
    QCoro::Task<> loginVirelAdmin();

    // The label printer service's address as read at start-up.
    QString printUrl;

    BLOC_STREAM(QString, Message)
    BLOC_STREAM(QList<DeviceExcel>, DeviceExcel)
    BLOC_STREAM(QString, UploadUrl)
    BLOC_STREAM(qint64, Crc)
    BLOC_STREAM(qint64, FileSize)
    BLOC_STREAM(DeviceType, DeviceType)
    BLOC_STREAM(qint64, FileDuration)
    BLOC_STREAM(int, ServerSelect)

    QObject* mediaLibraryOwner() override { return this; }

public:
    // Label printing for the home print dialog, through printUrl and with the home screen's texts.
    // One device's labels, posted once; nothing is sent while printUrl is empty.
    QCoro::Task<> printInformation(QString deviceId, QString vCode, QString imsi, QString model,
        QString input, QString address, QString manufacturer);
    // The rows' labels one after the other, each once the previous job's reply has been handled.
    QCoro::Task<> printFromFile(
        QList<DeviceExcel> rows, QString model, QString input, QString address, QString manufacturer);
    QCoro::Task<> checkPrintStatus(QByteArray replyBody);

protected:
    void sinkMediaLibraryMessage(const QString& text) override { sinkMessage(text); }
};
