#pragma once

#include "bloc/bulletin/bloc_bulletin.h"
#include "bloc/v3_family/bloc_encoder_streaming.h"
#include "bloc/v3_family/v3_family_bloc.h"
#include "entity/app_setting.h"
#include "entity/enc/enc_v3_info.h"
#include "entity/v3/v3_player.h"

#include <optional>

class EncV3Strategy;

// The bloc of the encoder v3 test page ("encV3"). Besides the shared v3-family bloc it writes the
// streaming settings, sends bulletins and serves the bulletin dialogs; its strategy sends the test
// shows and the streamback through the IoT platform and asks the platform's bootstrap check before
// a registration. It reads the settings record once, at construction (storing the default one
// when there is none), and logs in to the administration server only with the setting server 0.
class BlocEncV3 : public V3FamilyBloc<EncV3Info, V3Player>,
                  public BlocBulletin,
                  public BulletinSender,
                  public BlocEncoderStreaming {
    Q_OBJECT
public:
    explicit BlocEncV3(V3Links links = V3Links::process());

    // Closes the message and MQTT-state streams and the bulletin dialogs' streams.
    void dispose() override;

    // "/index.htm", the twelve streaming fields.
    void updateStreamingSetting(
        const EncV3Info& info, const QString& mountPoint, int audioSource, int monitoring) override;
    static http::Fields streamingFields(
        const EncV3Info& info, const QString& mountPoint, int audioSource, int monitoring);

    // A composed bulletin as a code-16 command through the IoT platform, "t" its creation.
    void createRecord(const RecordCreate& record, const QString& deviceId) override;
    QObject* mediaLibraryOwner() override { return this; }

    // The settings record read at construction; none when the stored one was unreadable.
    const std::optional<AppSetting>& setting() const { return m_setting; }

protected:
    void sinkMediaLibraryMessage(const QString& text) override { sinkMessage(text); }

private:
    BlocEncV3(V3Links links, std::optional<AppSetting> setting);

    std::optional<AppSetting> m_setting;
};

// The encoder's own ways: the nine-field settings form, the test shows and streamback as IoT
// platform commands, the platform's bootstrap check before a registration.
class EncV3Strategy : public V3FamilyStrategy {
public:
    // The settings record the bootstrap check reads (the bloc's, read once).
    explicit EncV3Strategy(std::optional<AppSetting> setting);

    V3DeviceClient::FormWrite settingsForm(int txType, int sim) const override;
    static http::Fields settingsFields(int txType, int sim);
    // The nine-field write with its log lines, `successText` on 200 and the encoder's failures.
    static V3DeviceClient::FormWrite settingsWrite(int txType, int sim, const QString& successText);
    V3DeviceClient::Registration registration(
        V3DeviceClient& client, const QString& deviceId, const QString& vCode) override;
    QCoro::Task<> sendShowAudio(V3DeviceClient& client, AudioShow show) override;
    QCoro::Task<> sendShowFM(V3DeviceClient& client, FmShow show) override;
    QCoro::Task<> streamBack(V3DeviceClient& client, Streamback streamback) override;

private:
    std::optional<AppSetting> m_setting;
};
