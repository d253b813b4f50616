#include "utils/global_variable.h"

#include <QUuid>

namespace GlobalVariable {

QString uuid()
{
    static const QString value = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return value;
}

} // namespace GlobalVariable
