#pragma once

#include "bloc/stream.h"
#include "entity/json/json_model.h"

#include "widgets/plain_label.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <type_traits>

namespace device_page {

// What the player line shows of a player record: nothing played, or the audio, FM and silence
// texts and the first playlist item's JSON object.
struct PlayerShown {
    QString audio;
    QString fm;
    QString silence;
    OrderedJson firstItem;
};

// The line's two labels, shown for `shown` (none: "không phát bản tin"), each bounded.
struct PlayerLabels {
    PlainLabel* first;
    PlainLabel* second;
    void show(const std::optional<PlayerShown>& shown) const;
    // One red line in place of the record's.
    void showPlaying(const QString& text) const;
};
QWidget* playerLineBox(PlayerLabels& labels);

// The line of a device that reports only the media id it plays: 0 nothing, 22222 the emergency
// test show, 11111 the FM one, any other "đang phát : " + the id. `take` gets every id but 0.
QWidget* midPlayingLine(Stream<qint64>& midPlaying, std::function<void(qint64 mid)> take);

// The line of a device whose player record says what it plays in one text, `playing`: that
// text as it stands, in red (an empty text, an empty line).
template <class Player> QWidget* playingTextLine(Stream<Player>& player)
{
    PlayerLabels labels {};
    QWidget* box = playerLineBox(labels);
    labels.showPlaying(QString());
    player.listen(box, [labels](const Player& record) { labels.showPlaying(record.playing); });
    return box;
}

// `item` with its texts bounded as the line shows them, so that its JSON object is built of no
// more than the line can show.
template <class Item> Item shownItem(Item item)
{
    item.file = shown_text::bounded(item.file);
    if constexpr (std::is_same_v<decltype(item.mid), QString>)
        item.mid = shown_text::bounded(item.mid);
    return item;
}

// The player line over any player record with `audio`, `fm`, `silence` and a `playlist` of
// items with toJson(): what the device is playing, or that it plays nothing.
template <class Player> QWidget* playerLine(Stream<Player>& player)
{
    PlayerLabels labels {};
    QWidget* box = playerLineBox(labels);
    labels.show(std::nullopt);
    player.listen(box, [labels](const Player& record) {
        if (record.playlist.isEmpty())
            labels.show(std::nullopt);
        else
            labels.show(PlayerShown {
                record.audio, record.fm, record.silence, shownItem(record.playlist.first()).toJson() });
    });
    return box;
}

} // namespace device_page
