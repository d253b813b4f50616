#pragma once

#include "bloc/bloc_tarn_v4.h"
#include "page/device_page/device_page_skeleton.h"

#include <QList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The v4 gateway page ("/home/tarnV4") over BlocTarnV4 from the BlocProvider the route wraps it
// in. It starts the bloc's road to the cloud when it opens and shows the bloc's messages only in
// its status line (never as toasts). The technician types the device id (digits only), chooses
// one of the account's playlists, and sends the test show of its media or deletes it again.
// Leaving the page ends the road and disconnects the cloud client.
class TarnV4Page : public DevicePageSkeleton {
    Q_OBJECT
public:
    explicit TarnV4Page(QWidget* parent);

    BlocTarnV4* bloc() const { return m_bloc; }
    const std::optional<playlist::Playlist>& chosen() const { return m_chosen; }

    // The media list the show commands carry: the compact JSON text of the playlist's "Medias"
    // as its toJson() writes them.
    static QString mediaListText(const playlist::Playlist& playlist);
    // One chooser item: name + " [" + the duration as util::formatDuration writes it + "]".
    static QString itemText(const playlist::Playlist& playlist);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* titleRow();
    QWidget* deviceID();
    QWidget* chooser();
    QWidget* buttonRow();
    void showMessage(const QString& text);
    void showPlaylists(const QList<playlist::Playlist>& playlists);
    void sendShow(bool remove);
    // W: 360 in a window wider than 400 px, else the window's width - 40.
    void applyWidth();

    BlocTarnV4* m_bloc = nullptr;
    PlainLabel* m_status = nullptr; // the bloc's messages, bounded
    QLineEdit* m_id = nullptr;
    QStackedWidget* m_chooser = nullptr;
    QComboBox* m_playlistBox = nullptr;
    QList<playlist::Playlist> m_playlists;
    std::optional<playlist::Playlist> m_chosen;
};
