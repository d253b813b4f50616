#pragma once

#include "bloc/bulletin/bulletin_form.h"

#include <optional>

class QWidget;

namespace bulletin {

// What differs between the pages that offer the bulletin dialog, besides their bloc.
struct RecordDialogOptions {
    // Whether opening the add-media dialog writes "CALL API" to the log.
    bool logsCallApi = true;
    // The local clock the form reads; the system clock when empty.
    BulletinForm::Clock clock;
};

// "TẠO BẢN TIN": composes one bulletin and hands it with `deviceId` to the bloc's createRecord
// on "Xác nhận". A page whose bloc sends no bulletin gives no device id. Returns at once; the
// dialog closes with "Hủy", with a confirmation that passes its checks, or when the bloc goes.
void dialogRecord(
    QWidget* context, BlocBulletin* bloc, std::optional<QString> deviceId, RecordDialogOptions options = {});

} // namespace bulletin
