#pragma once

#include "bloc/bloc_base.h"
#include "bloc/bulletin/bloc_bulletin.h"

#include <QList>
#include <QString>
#include <QStringList>

// A page bloc as the bulletin dialogs see it, before any device page offers them: the real
// media-library fetch (against the fake administration server the test configures), the
// dialogs' streams, and every message. It sends no bulletins, as one of the edition blocs;
// FakeSendingBulletinBloc records every bulletin handed to createRecord.
class FakeBulletinBloc : public BlocBase, public BlocBulletin {
    Q_OBJECT
public:
    struct Created {
        RecordCreate record;
        QString deviceId;
    };

    explicit FakeBulletinBloc(QObject* parent = nullptr);

    void dispose() override;

    BLOC_STREAM(QString, Message)

public:
    QObject* mediaLibraryOwner() override { return this; }

    QList<Created> created;
    QStringList messages;

protected:
    void sinkMediaLibraryMessage(const QString& text) override { sinkMessage(text); }

private:
    QObject m_listener;
};

class FakeSendingBulletinBloc : public FakeBulletinBloc, public BulletinSender {
    Q_OBJECT
public:
    using FakeBulletinBloc::FakeBulletinBloc;
    void createRecord(const RecordCreate& record, const QString& deviceId) override;
};
