#pragma once

#include "entity/json/json_model.h"

// One media file of a bulletin, in the device's playlist item format (the v4 cloud playlist
// writes its media in the same form). Written only.
struct Media {
    qint64 id = 0;
    qint64 index = 0;
    qint64 type = 0; // 1 file, 2 FM, 3 link, 5 header; 4 an empty row of the bulletin dialog
    qint64 size = 0;
    qint64 cs = 0;
    qint64 duration = 0;
    QString url; // for FM the frequency in kHz as decimal digits

    OrderedJson toJson() const;
    friend bool operator==(const Media&, const Media&) = default;
};
