#pragma once

#include "bloc/bloc_enc_v3.h"
#include "bloc/bulletin/bloc_bulletin.h"
#include "bloc/htn/htn_edition.h"
#include "bloc/htn/national_payload.h"
#include "bloc/iot/iot_platform.h"
#include "bloc/v3_family/v3_family_bloc.h"
#include "entity/v3/v3_info.h"
#include "entity/v3/v3_player.h"
#include "platform/debug_log.h"

#include <QStringList>

// The ways of the source-system editions, on the encoder's: the nine-field settings form with
// the editions' text, the registration after the platform's bootstrap check (always on the IoT
// platform), and for Obel and Sarn the test shows in the national format. Brask's shows and every
// edition's streamback are the encoder's.
class HtnStrategy : public EncV3Strategy {
public:
    explicit HtnStrategy(HtnEdition edition);

    V3DeviceClient::FormWrite settingsForm(int txType, int sim) const override;
    // Brask: a 200 of the check means known, whatever its body. Obel and Sarn: a 200 must hold
    // the device's bootstrap record, whose key and first channel become the device's IoT target
    // (a record without a channel clears it), and a 200 of another shape ends the registration;
    // after a 201 the check runs once more for the key.
    V3DeviceClient::Registration registration(
        V3DeviceClient& client, const QString& deviceId, const QString& vCode) override;
    // Obel: the national audio and FM test bulletins. Sarn: the full-screen bulletin of the test
    // file; Sarn has no FM show.
    QCoro::Task<> sendShowAudio(V3DeviceClient& client, AudioShow show) override;
    QCoro::Task<> sendShowFM(V3DeviceClient& client, FmShow show) override;

private:
    HtnEdition m_edition;
};

namespace htn {

// One national command for `deviceId` through the IoT platform.
void sendNational(V3DeviceClient& client, const QString& deviceId, const national_payload::Command& command);
// The whole seconds of now, the send time of a national command.
qint64 sendTime();

} // namespace htn

// The bloc of one edition page: the v3-family bloc over the gateway's identity record and the
// edition's player record, the bulletin dialogs' side, the administration login at every
// construction. It never reads the settings record (the label job aside).
template <class Player> class BlocHtn : public V3FamilyBloc<V3Info, Player>, public BlocBulletin {
public:
    // Closes the message and MQTT-state streams and the bulletin dialogs' streams.
    void dispose() override
    {
        V3FamilyBloc<V3Info, Player>::dispose();
        this->closeBulletinStreams();
    }
    QObject* mediaLibraryOwner() override { return this; }

protected:
    BlocHtn(HtnEdition edition, const char* runLine, label_print::LabelFamily labelFamily, V3Links links)
        : V3FamilyBloc<V3Info, Player>(std::make_unique<HtnStrategy>(edition), std::move(links), labelFamily)
    {
        debugLog(QString::fromLatin1(runLine));
        this->startLoginVirelAdmin();
    }
    void sinkMediaLibraryMessage(const QString& text) override { this->sinkMessage(text); }
};

// An edition bloc whose bulletin dialog sends: the composed bulletin as a code-16 command through
// the IoT platform, as the encoder sends it.
template <class Player> class BlocHtnSending : public BlocHtn<Player>, public BulletinSender {
public:
    void createRecord(const RecordCreate& record, const QString& deviceId) override
    {
        IotPlatform::of(this->client()).createRecord(record, deviceId);
    }

protected:
    using BlocHtn<Player>::BlocHtn;
};

// "htnBrask": the encoder's test shows and bulletins.
class BlocHtnBrask : public BlocHtnSending<V3Player> {
    Q_OBJECT
public:
    explicit BlocHtnBrask(V3Links links = V3Links::process());
};

// "htnObel": the national audio and FM test bulletins (sendShowAudio, sendShowFM) and their
// deletes, the encoder's bulletins, and the three connection presets.
class BlocHtnObel : public BlocHtnSending<V3PlayerString> {
    Q_OBJECT
    // The chosen preset, 1 to 3; the page's radios push it.
    BLOC_STREAM(int, HtnSelect)

public:
    explicit BlocHtnObel(V3Links links = V3Links::process());

    // Writes preset 1, 2 or 3 into the device (another number is preset 1).
    void changeConnectionInfo(int preset);
    // Code 22: the national delete of "test-audio" or "test-fm".
    void deleteShowAudio(const QString& deviceId);
    void deleteShowFM(const QString& deviceId);
};

// "htnSarn": the full-screen bulletin of the test file (sendShowAudio), the three-zone bulletin
// of the configured sample and the delete-all. Its bulletin dialog sends nothing.
class BlocHtnSarn : public BlocHtn<V3PlayerString> {
    Q_OBJECT
public:
    explicit BlocHtnSarn(V3Links links = V3Links::process());

    // Code 16 with zones 3, 1, 2; "fail sample not configured" and nothing sent without a sample.
    void sendShowThreeZone(const QString& deviceId);
    // Code 23.
    void deleteAll(const QString& deviceId);
};
