#pragma once

#include "bloc/v3_family/v3_device_client.h"

#include <QString>
#include <qcoro/qcorotask.h>

// What one v3 family does its own way, supplied to the shared family bloc: the settings form
// and its texts, the test shows and the streamback (posted to the device, or sent through the
// IoT platform), and the registration's pre-check. The shared code never asks which family it
// serves.
//
// The coroutines get the bloc's client and may outlive the bloc: after a wait they touch
// neither the client nor the strategy unless the client's own operations say the bloc is there.
class V3FamilyStrategy {
public:
    virtual ~V3FamilyStrategy() = default;

    // The "/settings.htm" write that switches link type (0 ethernet, 1 mobile) and SIM
    // (0 physical, 1 eSIM), with its log lines and texts.
    virtual V3DeviceClient::FormWrite settingsForm(int txType, int sim) const = 0;

    // Whether the identity read logs its header set (without the credential) after its URL.
    virtual bool logsIdentityHeaders() const { return false; }

    // The registration of a device whose identity was read: pre-check and follow-up.
    virtual V3DeviceClient::Registration registration(
        V3DeviceClient& client, const QString& deviceId, const QString& vCode)
    {
        Q_UNUSED(client);
        Q_UNUSED(deviceId);
        Q_UNUSED(vCode);
        return {};
    }

    struct AudioShow {
        QString deviceId;
        QString url;
        qint64 crc = 0;
        qint64 size = 0;
        qint64 duration = 0;
        int action = 1;
        int version = 1;
    };
    struct FmShow {
        QString deviceId;
        double frequencyMHz = 0;
        int action = 1;
        int version = 1;
    };
    struct Streamback {
        QString deviceId;
        QString url;
        qint64 seconds = 0;
        int cmd = 0; // 0 start, 2 stop
    };
    virtual QCoro::Task<> sendShowAudio(V3DeviceClient& client, AudioShow show) = 0;
    virtual QCoro::Task<> sendShowFM(V3DeviceClient& client, FmShow show) = 0;
    virtual QCoro::Task<> streamBack(V3DeviceClient& client, Streamback streamback) = 0;
};
