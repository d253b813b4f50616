#pragma once

#include "bloc/bloc_base.h"
#include "bloc/stream.h"
#include "entity/device_excel.h"
#include "entity/device_type.h"
#include "entity/media_response.h"

#include <QList>

#include <QString>

// The home screen's bloc: makes sure a settings record is stored, keeps the label printer's
// address for the home print dialog, and owns the streams of the home dialogs. It lives for the
// whole run, under every other page.
class BlocHome : public BlocBase {
    Q_OBJECT
public:
    BlocHome();
    ~BlocHome() override;

    void dispose() override;

    // Reads the stored settings record, storing the default one when there is none.
    void initSetting();

    // The label printer service's address as read at start-up.
    QString printUrl;

    BLOC_STREAM(QString, Message)
    BLOC_STREAM(QList<DeviceExcel>, DeviceExcel)
    BLOC_STREAM(QString, UploadUrl)
    BLOC_STREAM(qint64, Crc)
    BLOC_STREAM(qint64, FileSize)
    BLOC_STREAM(DeviceType, DeviceType)
    BLOC_STREAM(qint64, FileDuration)
    BLOC_STREAM(int, TypeMedia)
    BLOC_STREAM(MediaResponse, Medias)
    BLOC_STREAM(qint64, TotalMediaInfo)
    BLOC_STREAM(int, ColumnIndex)
    BLOC_STREAM(bool, Ascending)
    BLOC_STREAM(int, ServerSelect)

public:
    // The media page number: one stream, offered as streamPageMedia / sinkPage.
    Stream<int>& streamPageMedia() { return m_pageMedia; }
    void sinkPage(int page) { m_pageMedia.sink(page); }

private:
    Stream<int> m_pageMedia;
};
