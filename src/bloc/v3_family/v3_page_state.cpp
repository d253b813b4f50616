#include "bloc/v3_family/v3_page_state.h"

#include <algorithm>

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
    const bool plain = std::all_of(tester.cbegin(), tester.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
            || c == QLatin1Char('_') || c == QLatin1Char('-');
    });
    if (plain)
        return descriptor.saveCommand + tester;
    QString quoted = tester;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return descriptor.saveCommand + QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace v3family
