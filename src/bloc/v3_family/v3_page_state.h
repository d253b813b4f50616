#pragma once

#include "bloc/iot/iot_keys.h"
#include "bloc/v3_family/v3_family_descriptor.h"
#include "entity/default_records.h"
#include "entity/v3/v3_gsm.h"
#include "entity/v3/v3_setting.h"
#include "entity/v3/v3_status.h"
#include "utils/global_variable.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace v3_page_state {

// Whether `first` then `second` stand together in the text: a search for the second alone, which Qt
// runs many times quicker than one for the pair, so a version of megabytes costs little.
inline bool holdsPair(QStringView text, char16_t first, char16_t second)
{
    for (qsizetype at = text.indexOf(QChar(second), 1); at > 0; at = text.indexOf(QChar(second), at + 1))
        if (text[at - 1] == QChar(first))
            return true;
    return false;
}

} // namespace v3_page_state

// Keeps `record` as the last one read from the device, for a step that checks it. The placeholder
// a page pushes itself (a panel refresh before its reply, a reset) is no record of the device: it
// forgets the one kept, so the check waits for the next read, as it does before the first.
template <class T> void takeDeviceRecord(std::optional<T>& kept, const T& record, const T& placeholder)
{
    if (record == placeholder)
        kept.reset();
    else
        kept = record;
}

// The values a v3-family test page takes from the records it receives, and the step checks
// made on them. Records are taken when they arrive (never on a repaint), so what a check sees
// is the last record the device sent.
class V3PageState {
public:
    explicit V3PageState(const V3FamilyDescriptor& descriptor);

    // Identity: the device id and code (an empty id, as the default record has, changes
    // neither), the IoT key and path held for this device's id (cleared by an identity without
    // them) and the MQTT broker when the family takes them from the identity, and "VIREL CP"
    // for a firmware whose version says "cp".
    template <class Info> void takeIdentity(const Info& record);
    // Settings: SIM and link type; with io control on, "VIREL-CT" unless "VIREL CP". True when
    // io control is on, so the page reads the io ports.
    bool takeSettings(const V3Setting& record);
    // Status: the last one read from the device; the placeholder a status refresh pushes before
    // its read forgets it.
    void takeStatus(const V3Status& record)
    {
        takeDeviceRecord(m_lastStatus, record, GlobalVariable::v3StatusDefault());
    }
    void takeGsm(const V3Gsm& record) { imsi = record.imsi; }

    // Step 3: the refusal text, or an empty text when the card and the eSIM are in order. A page
    // that has read no status yet refuses like one without a card.
    QString stepThreeRefusal() const;
    // Step 4: forget this device, so the next one at the same address starts clean.
    void forgetDevice();

    QString tarnId;
    QString vCode;
    QString model;
    QString imsi;
    qint64 sim = 0;
    qint64 txType = 0;

private:
    const V3FamilyDescriptor& m_descriptor;
    std::optional<V3Status> m_lastStatus;
};

template <class Info> void V3PageState::takeIdentity(const Info& record)
{
    if (!record.tarnId.isEmpty()) {
        tarnId = record.tarnId;
        vCode = record.vCode;
    }
    if (m_descriptor.identityTakesIotKey)
        IotKeys::process().takeIdentity(record);
    if (m_descriptor.identityTakesIotKey && !record.thingId.isEmpty() && !record.thingKey.isEmpty()
        && !record.channels.isEmpty()) {
        if (m_descriptor.identityTakesMqttBroker && !record.mqttServer.isEmpty() && record.mqttPort != 0) {
            GlobalVariable::mqttBrokerHost = record.mqttServer;
            GlobalVariable::mqttBrokerPort = int(record.mqttPort);
        }
    }
    if (v3_page_state::holdsPair(record.version, u'c', u'p')
        || v3_page_state::holdsPair(record.version, u'C', u'P'))
        model = QStringLiteral("VIREL CP");
}

// Step 3's checks on the memory-card text of the last status read (none: nothing read, which
// refuses like a missing card) and the SIM choice, for every device page: the refusal text, or
// an empty text when the card and the eSIM are in order.
QString stepThreeRefusal(const std::optional<QString>& memoryCard, bool esimSelected);
