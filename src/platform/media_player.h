#pragma once

#include <QFuture>
#include <QLibrary>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <stdexcept>

struct mpv_handle;
struct mpv_event;

class MediaPlayerError : public std::runtime_error {
public:
    explicit MediaPlayerError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};

// libmpv, loaded at run time. When LIBMPV_LIBRARY_PATH is set only that file is tried; otherwise
// the platform's names in order.
class MpvLibrary {
public:
    struct Api;

    MpvLibrary();
    ~MpvLibrary();
    MpvLibrary(const MpvLibrary&) = delete;
    MpvLibrary& operator=(const MpvLibrary&) = delete;

    // The process-wide library the players use.
    static MpvLibrary& instance();
    static QStringList candidateNames();

    // Tries the candidates in order; true once one loads with every function the player needs.
    bool load();
    bool isLoaded() const { return m_api != nullptr; }
    QString errorString() const { return m_error; }
    QString loadedFrom() const { return m_loadedFrom; }
    const Api& api() const { return *m_api; }

private:
    QLibrary m_library;
    std::unique_ptr<Api> m_api;
    QString m_error;
    QString m_loadedFrom;
};

// Start-up step: loads the process-wide libmpv; on failure writes the missing-dependency message
// to the console and returns false, and start-up stops.
bool initializeMediaPlayerLibrary();

// The same step in two halves, so the library loads on a worker thread while the window thread
// opens the store and builds the window: start begins the load, finish waits for it and then
// answers (and writes) as initializeMediaPlayerLibrary does. Nothing may use the library between
// the two. Started any earlier it costs more: the dynamic loader lets one library load at a
// time, so QApplication's platform plugin would wait behind the whole of libmpv's load. While it
// runs, the window thread must neither load a library nor start a thread (both wait for it).
QFuture<bool> startLoadingMediaPlayerLibrary();
bool finishLoadingMediaPlayerLibrary(QFuture<bool>& loading);

// One libmpv player for a network audio stream: video off, idle, paused, keep-open, a 5 s network
// time-out and a cache. mpv's events come into the Qt loop through its wakeup callback.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using Options = QList<QPair<QString, QString>>;

    // Throws MediaPlayerError when libmpv is not loaded or refuses to start. `extraOptions`
    // (tests: "ao" "null") are set after the fixed ones.
    explicit MediaPlayer(QObject* parent = nullptr);
    explicit MediaPlayer(const Options& extraOptions, QObject* parent = nullptr);
    ~MediaPlayer() override;

    void open(const QString& url); // loads it; stays paused until play()
    void play();
    void stop(); // back to idle, paused for the next open
    void dispose(); // ends the player; later calls do nothing

    bool isPlaying() const { return m_playing; }
    bool isDisposed() const { return m_mpv == nullptr; }

signals:
    void playingChanged(bool playing);
    void fileLoaded();
    void errorOccurred(const QString& text);

private:
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void command(std::initializer_list<QByteArray> args);
    void updatePlaying();
    void shutdown();
    static void wakeup(void* context);

    const MpvLibrary::Api* m_api = nullptr;
    mpv_handle* m_mpv = nullptr;
    std::atomic<bool> m_wakeupPending { false };
    bool m_paused = true;
    bool m_coreIdle = true;
    bool m_idleActive = true;
    bool m_playing = false;
};
