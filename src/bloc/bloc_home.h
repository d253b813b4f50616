#pragma once

#include "bloc/bloc_base.h"
#include "bloc/media_library.h"
#include "bloc/stream.h"
#include "entity/device_excel.h"
#include "entity/device_type.h"
#include "entity/media_response.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <QString>

// The home screen's bloc: makes sure a settings record is stored, keeps the label printer's
// address for the home print dialog, and owns the streams of the home dialogs. It lives for the
// whole run, under every other page. Its media-library side feeds the picker of the settings
// dialog.
class BlocHome : public BlocBase, public MediaLibraryBloc {
    Q_OBJECT
public:
    BlocHome();
    ~BlocHome() override;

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

protected:
    void sinkMediaLibraryMessage(const QString& text) override { sinkMessage(text); }
};
