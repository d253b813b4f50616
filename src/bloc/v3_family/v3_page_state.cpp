/*
 * Keeps the page's values from device records and decides whether step 3 is refused.
 */
#include "bloc/v3_family/v3_page_state.h"

V3PageState::V3PageState(const V3FamilyDescriptor& descriptor)
    : model(descriptor.startingModel)
    , m_descriptor(descriptor)
{
}

bool V3PageState::takeSettings(const V3Setting& record)
{
    sim = record.sim;
    txType = record.txtype;
    // Both 0 and -1 mean off; a value of 1 turns io control on.
    const bool ioControl = record.ioct != 0 && record.ioct != -1;
    if (ioControl && model != QLatin1String("VIREL CP"))
        model = QStringLiteral("VIREL-CT");
    return ioControl;
}

QString V3PageState::stepThreeRefusal() const
{
    // The leading :: is needed, since the plain name would find this member instead of the free
    // function.
    return ::stepThreeRefusal(
        m_lastStatus ? std::optional<QString>(m_lastStatus->sd) : std::nullopt, sim == 1);
}

void V3PageState::forgetDevice()
{
    tarnId.clear();
    vCode.clear();
    imsi.clear();
    m_lastStatus.reset();
    model = m_descriptor.startingModel;
}

QString stepThreeRefusal(const std::optional<QString>& memoryCard, bool esimSelected)
{
    // The card is checked first, so when both conditions fail its text is the one returned.
    if (!memoryCard || memoryCard->contains(QLatin1String("total=0"))
        || memoryCard->contains(QLatin1String("free=0")))
        return QStringLiteral("chưa nhận thẻ nhớ");
    if (!esimSelected)
        return QStringLiteral("chưa chọn esim");
    return QString();
}
