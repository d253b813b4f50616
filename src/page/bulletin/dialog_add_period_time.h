#pragma once

#include "bloc/bulletin/bulletin_form.h"

class QWidget;

namespace bulletin {

// The play-period dialog: a start, and either a stop or a play count from the start. "Thêm"
// stores one period in `periods` (in place) and pushes the map, or refuses with a message and
// stays open; a tap outside adds nothing. `total` is the bulletin's total as last drawn;
// `clock` gives the opening's "now" (the start defaults to five minutes later).
void dialogAddPeriodTime(QWidget* context, BlocBulletin* bloc, SharedPeriods periods, qint64 total,
    const BulletinForm::Clock& clock);

} // namespace bulletin
