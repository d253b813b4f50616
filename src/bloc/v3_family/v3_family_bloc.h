#pragma once

#include "bloc/v3_family/v3_family_bloc_core.h"
#include "platform/debug_log.h"

#include <optional>

// A v3-family page bloc over the family's identity and player records: the two streams and
// reads that name them. Everything else is V3FamilyBlocCore's; a family derives from this with
// its record types and supplies its strategy and label family.
template <class Info, class Player> class V3FamilyBloc : public V3FamilyBlocCore {
public:
    using InfoRecord = Info;
    using PlayerRecord = Player;

    BLOC_STREAM(Info, DeviceInfo)
    BLOC_STREAM(Player, Player)

public:
    void getDeviceInfo() override { (void)runGetDeviceInfo(); }
    void getPlayer() override
    {
        (void)readInto(
            this, { QStringLiteral("/player.json"), QStringLiteral("getPlayer") }, &V3FamilyBloc::sinkPlayer);
    }

protected:
    V3FamilyBloc(
        std::unique_ptr<V3FamilyStrategy> strategy, V3Links links, label_print::LabelFamily labelFamily)
        : V3FamilyBlocCore(std::move(strategy), std::move(links), labelFamily)
    {
    }

private:
    QCoro::Task<> runGetDeviceInfo()
    {
        OwnerGuard<V3FamilyBloc> self(this);
        logIdentityRequest();
        auto request = client().template read<Info>(
            { QStringLiteral("/index.json"), QStringLiteral("getDeviceInfo") });
        const std::optional<Info> record = co_await request;
        if (!self || !record)
            co_return;
        // An identity without an id leaves the device shown as it was, as the page does.
        if (!record->tarnId.isEmpty())
            client().showDevice(record->tarnId);
        sinkDeviceInfo(*record);
        addThing(record->tarnId, record->vCode);
    }
};
