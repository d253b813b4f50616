#pragma once

#include "bloc/bloc_base.h"
#include "bloc/bulletin/bloc_bulletin.h"

#include <QList>
#include <QString>
#include <QStringList>

// A page bloc as the bulletin dialogs see it, before any device page offers them: the real
// media-library fetch (against the fake administration server the test configures), the
// dialogs' streams, and a record of every bulletin handed to createRecord and every message.
// Made with sends = false it is a bloc without createRecord, as one of the edition pages has.
class FakeBulletinBloc : public BlocBase, public BlocBulletin {
    Q_OBJECT
public:
    struct Created {
        RecordCreate record;
        QString deviceId;
    };

    explicit FakeBulletinBloc(bool sends = true, QObject* parent = nullptr);

    void dispose() override;

    BLOC_STREAM(QString, Message)

public:
    bool offersCreateRecord() const override { return m_sends; }
    void createRecord(const RecordCreate& record, const QString& deviceId) override;
    QObject* mediaLibraryOwner() override { return this; }

    QList<Created> created;
    QStringList messages;

protected:
    void sinkMediaLibraryMessage(const QString& text) override { sinkMessage(text); }

private:
    bool m_sends;
    QObject m_listener;
};
