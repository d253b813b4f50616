#pragma once

#include "widgets/media_library_source.h"

#include <QPointer>

class BlocHome;
class QWidget;

// The picker's table source: a tap on a name makes that media the settings' test file and
// closes the picker.
class MediaInfoDataTable : public MediaLibrarySource {
    Q_OBJECT
public:
    MediaInfoDataTable(MediaItems items, QWidget* context, BlocHome* bloc, QObject* parent = nullptr);

protected:
    void takeMedia(const MediaFileInfo& item, int index) override;

private:
    QPointer<QWidget> m_context;
    QPointer<BlocHome> m_bloc;
};
