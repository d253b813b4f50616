#include "fakes/fake_bulletin_bloc.h"

FakeBulletinBloc::FakeBulletinBloc(bool sends, QObject* parent)
    : BlocBase(parent)
    , m_sends(sends)
{
    streamMessage().listen(&m_listener, [this](const QString& text) { messages.append(text); });
}

void FakeBulletinBloc::dispose()
{
    streamMessage().close();
    closeBulletinStreams();
}

void FakeBulletinBloc::createRecord(const RecordCreate& record, const QString& deviceId)
{
    created.append({ record, deviceId });
}
