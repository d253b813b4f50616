#pragma once

#include "entity/v3/bootstrap.h"

#include <QList>
#include <QString>

#include <optional>

// The IoT thing key and message path of the one device a page last learnt them for. Both are
// held with that device's id: a command for any other device (or with no id) finds nothing and
// is not sent, so it can never reach the device shown before. The key stays in memory only:
// nothing writes it to the store, and the process's holder hands it down to the log, which masks
// it by value.
struct IotTarget {
    QString deviceId;
    QString thingKey; // the bare "Authorization" of every command
    QString channel; // the first channel id, as the platform gave it

    // "channels/" + channel + "/messages/virelv3/d", the channel as one percent-encoded segment.
    QString messagePath() const;
};

class IotKeys {
public:
    // The process's holder, shared by every page and bloc.
    static IotKeys& process();

    // From an identity record: a device id, a thing id, a thing key and at least one channel
    // set the target; an identity lacking any of them clears it.
    void takeIdentity(const QString& deviceId, const QString& thingId, const QString& thingKey,
        const QList<QString>& channels);
    template <class Info> void takeIdentity(const Info& record)
    {
        takeIdentity(record.tarnId, record.thingId, record.thingKey, record.channels);
    }
    // From a bootstrap reply for `deviceId`: a key and at least one channel set the target; a
    // reply without a channel leaves the target as it was, one without a key clears it.
    void takeBootstrap(const QString& deviceId, const Bootstrap& reply);
    void clear() { setTarget(std::nullopt); }

    // The target of `deviceId`; none unless the held one came for exactly that device.
    std::optional<IotTarget> targetFor(const QString& deviceId) const;

private:
    void setTarget(std::optional<IotTarget> target);

    std::optional<IotTarget> m_target;
};
