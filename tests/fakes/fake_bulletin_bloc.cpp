/*
 * Keeps each text from the message stream, and each bulletin given to the sending variant, in
 * lists a test reads later.
 */
#include "fakes/fake_bulletin_bloc.h"

FakeBulletinBloc::FakeBulletinBloc(QObject* parent)
    : BlocBase(parent)
{
    streamMessage().listen(&m_listener, [this](const QString& text) { messages.append(text); });
}

void FakeBulletinBloc::dispose()
{
    streamMessage().close();
    closeBulletinStreams();
}

void FakeSendingBulletinBloc::createRecord(const RecordCreate& record, const QString& deviceId)
{
    created.append({ record, deviceId });
}
