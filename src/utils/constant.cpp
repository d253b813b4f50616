/*
 * Keeps one list of seven set flags, built at the first call and returned by reference.
 */
#include "utils/constant.h"

namespace constant {

const QList<bool>& valuesWeekday()
{
    static const QList<bool> days(7, true);
    return days;
}

} // namespace constant
