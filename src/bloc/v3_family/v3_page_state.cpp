#include "bloc/v3_family/v3_page_state.h"

#include "platform/shell_quote.h"

V3PageState::V3PageState(const V3FamilyDescriptor& descriptor)
    : model(descriptor.startingModel)
    , m_descriptor(descriptor)
{
}

bool V3PageState::takeSettings(const V3Setting& record)
{
    sim = record.sim;
    txType = record.txtype;
    const bool ioControl = record.ioct != 0 && record.ioct != -1;
    if (ioControl && model != QLatin1String("VIREL CP"))
        model = QStringLiteral("VIREL-CT");
    return ioControl;
}

QString V3PageState::stepThreeRefusal() const
{
    if (!m_lastStatus || m_lastStatus->sd.contains(QLatin1String("total=0"))
        || m_lastStatus->sd.contains(QLatin1String("free=0")))
        return QStringLiteral("chưa nhận thẻ nhớ");
    if (sim != 1)
        return QStringLiteral("chưa chọn esim");
    return QString();
}

void V3PageState::forgetDevice()
{
    tarnId.clear();
    vCode.clear();
    imsi.clear();
    m_lastStatus.reset();
    model = m_descriptor.startingModel;
}

namespace v3family {

QString saveInfoCommand(const V3FamilyDescriptor& descriptor, const QString& tester)
{
    return descriptor.saveCommand + shellQuote(tester);
}

} // namespace v3family
