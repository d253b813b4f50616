/*
 * Makes each placeholder record and the label printer's model list as a function-local static,
 * built once at the first call even when threads race for it. Later calls return a reference to
 * the same object, so callers share it and nothing is rebuilt. Where a record departs from its
 * type's own defaults, a lambda fills a local copy and returns it, which lets the static itself be
 * const.
 */
#include "entity/default_records.h"

namespace GlobalVariable {

const V3Info& v3infoDefault()
{
    static const V3Info record = [] {
        V3Info r;
        // The clock is read once: a first call at 10:00 still shows 10:00 when the record is asked
        // for at 11:00.
        r.time = DateTime::now();
        return r;
    }();
    return record;
}

const V3Gsm& v3GsmDefault()
{
    static const V3Gsm record;
    return record;
}

const V3About& v3AboutDefault()
{
    static const V3About record;
    return record;
}

const V3Status& v3StatusDefault()
{
    static const V3Status record = [] {
        V3Status r;
        r.spkerr = -1;
        return r;
    }();
    return record;
}

const V3Setting& v3SettingDefault()
{
    // The values are assigned by position, so a member added to V3Setting later would not become
    // -1 without another entry here.
    static const V3Setting record { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    return record;
}

const V3ClassD& v3ClassDDefault()
{
    static const V3ClassD record;
    return record;
}

const DeviceInfo& v2InfoDefault()
{
    static const DeviceInfo record = [] {
        DeviceInfo r;
        r.time = DateTime::now();
        // Pointers to members let one loop set all ten. A new setting that should start at -1 must
        // be added to this list.
        for (qint64 DeviceInfo::*setting : { &DeviceInfo::txtype, &DeviceInfo::sim, &DeviceInfo::mobileMode,
                 &DeviceInfo::classd, &DeviceInfo::iot, &DeviceInfo::activate, &DeviceInfo::volume,
                 &DeviceInfo::fmVolume, &DeviceInfo::fmMode, &DeviceInfo::fmRssiThr })
            r.*setting = -1;
        return r;
    }();
    return record;
}

const DeviceGsm& v2GsmDefault()
{
    static const DeviceGsm record;
    return record;
}

const DeviceAbout& v2AboutDefault()
{
    static const DeviceAbout record;
    return record;
}

const DeviceStatus& v2StatusDefault()
{
    static const DeviceStatus record;
    return record;
}

const DeviceClassD& v2ClassDDefault()
{
    static const DeviceClassD record;
    return record;
}

const DeviceInfoEnc& tarnEncInfo()
{
    static const DeviceInfoEnc record = [] {
        DeviceInfoEnc r;
        r.time = DateTime::now();
        r.audioSource = QStringLiteral("0");
        r.mobileMode = -1;
        r.genericCycle = 120;
        r.statusCycle = 60;
        // Members left out of this list and not set above keep the type's 0, as mqttPort does.
        for (qint64 DeviceInfoEnc::*setting : { &DeviceInfoEnc::volume, &DeviceInfoEnc::fmVolume,
                 &DeviceInfoEnc::fmMode, &DeviceInfoEnc::fmRssiThr, &DeviceInfoEnc::simMode })
            r.*setting = -1;
        return r;
    }();
    return record;
}

const DeviceGsmEnc& tarnEncGsm()
{
    static const DeviceGsmEnc record;
    return record;
}

const DeviceStatusEnc& tarnEncStatus()
{
    static const DeviceStatusEnc record;
    return record;
}

const DeviceAboutEnc& tarnEncAbout()
{
    // The second value becomes a JSON string, which wanInfoText returns without quotes.
    static const DeviceAboutEnc record { QStringLiteral("--"), "--" };
    return record;
}

const QList<DeviceType>& deviceTypes()
{
    static const QList<DeviceType> types {
        { QStringLiteral("VIREL"), QStringLiteral("220VAC/50Hz") },
        { QStringLiteral("VIREL-CT"), QStringLiteral("220VAC/50Hz") },
        { QStringLiteral("VIREL-ENC"), QStringLiteral("12VDC/1A") },
        { QStringLiteral("VIREL CP"), QStringLiteral("220VAC/50Hz") },
        { QStringLiteral("KESP"), QStringLiteral("220VAC/50Hz") },
    };
    return types;
}

} // namespace GlobalVariable
