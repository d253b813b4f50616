#pragma once

#include "bloc/stream.h"
#include "entity/json/json_model.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

namespace device_page {

// What the player line shows of a player record: nothing played, or the audio, FM and silence
// texts and the first playlist item's JSON object.
struct PlayerShown {
    QString audio;
    QString fm;
    QString silence;
    OrderedJson firstItem;
};

// The line's two labels, shown for `shown` (none: "không phát bản tin").
struct PlayerLabels {
    QLabel* first;
    QLabel* second;
    void show(const std::optional<PlayerShown>& shown) const;
};
QWidget* playerLineBox(PlayerLabels& labels);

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
            labels.show(
                PlayerShown { record.audio, record.fm, record.silence, record.playlist.first().toJson() });
    });
    return box;
}

} // namespace device_page
