#pragma once

#include "bloc/stream.h"
#include "page/device_page/device_page_skeleton.h"

#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

namespace device_page {

enum class TakeInitial { Yes, No };

// A box redrawn from every record `stream` delivers: `take` runs first, once per record (and for
// `initial` too when `takeInitial`), then `build` makes the box's new content. Without an initial
// record the box shows what `empty` makes (nothing when it is not given) until the first record.
template <class T>
QWidget* recordBox(Stream<T>& stream, std::optional<T> initial, std::function<void(const T&)> take,
    std::function<QWidget*(const T&)> build, int width = 0, TakeInitial takeInitial = TakeInitial::Yes,
    const std::function<QWidget*()>& empty = {})
{
    auto* box = new QWidget;
    if (width > 0)
        box->setFixedWidth(width);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto draw = [box, layout, take, build](const T& record, bool taking) {
        if (take && taking)
            take(record);
        DevicePageSkeleton::clearLayout(layout);
        layout->addWidget(build(record));
    };
    if (initial)
        draw(*initial, takeInitial == TakeInitial::Yes);
    else if (empty)
        layout->addWidget(empty());
    stream.listen(box, [draw](const T& record) { draw(record, true); });
    return box;
}

} // namespace device_page
