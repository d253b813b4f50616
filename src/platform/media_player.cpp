/*
 * Loads libmpv at run time into a table of function pointers and drives one audio player through
 * that table. The player sets its options, starts mpv, and from then on sends it asynchronous
 * commands. Events travel the other way: mpv wakes the player on a thread of its own, a drain is
 * queued to the Qt thread, and three observed flags are folded into one playing state. Ending a
 * player takes its handle away first, so later calls find nothing to act on, and leaves the slow
 * teardown to a worker.
 */
#include "platform/media_player.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <mpv/client.h>

#include <clocale>
#include <cstdio>
#include <vector>

// Every libmpv function the player calls, resolved from the loaded library.
struct MpvLibrary::Api {
    // The types come from libmpv's header by decltype, which needs no link to the library, and
    // calls through the table are still checked against the declared signatures.
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminateDestroy;
    decltype(&mpv_set_option_string) setOptionString;
    decltype(&mpv_command_async) commandAsync;
    decltype(&mpv_observe_property) observeProperty;
    decltype(&mpv_wait_event) waitEvent;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&mpv_error_string) errorString;
};

MpvLibrary::MpvLibrary() = default;
MpvLibrary::~MpvLibrary() = default; // the library stays mapped: players may outlive this object at exit

// A function-local static is built once even when a worker thread and the window thread ask for it
// together.
MpvLibrary& MpvLibrary::instance()
{
    static MpvLibrary library;
    return library;
}

QStringList MpvLibrary::candidateNames()
{
    const QString fromEnvironment = qEnvironmentVariable("LIBMPV_LIBRARY_PATH");
    if (!fromEnvironment.isEmpty())
        return { fromEnvironment };
#ifdef Q_OS_WIN
    return { QStringLiteral("libmpv-2.dll"), QStringLiteral("mpv-2.dll"), QStringLiteral("mpv-1.dll") };
#else
    return { QStringLiteral("libmpv.so"), QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1") };
#endif
}

bool MpvLibrary::load()
{
    // The table is stored only when complete, so it doubles as the loaded flag. After a failure it
    // is still null, and the next call tries every name again.
    if (m_api)
        return true;
    QStringList failures;
    for (const QString& name : candidateNames()) {
        // One QLibrary object serves all the names, so it lets go of the previous candidate before
        // it takes the next.
        m_library.unload();
        m_library.setFileName(name);
        if (!m_library.load()) {
            failures << name + QStringLiteral(": ") + m_library.errorString();
            continue;
        }
        auto api = std::make_unique<Api>();
        bool complete = true;
        // Casts each symbol to the type of its slot. One missing symbol turns `complete` false for
        // good, and the calls after it cannot turn it back.
        auto resolve = [&](auto& slot, const char* symbol) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(m_library.resolve(symbol));
            complete = complete && slot != nullptr;
        };
        resolve(api->create, "mpv_create");
        resolve(api->initialize, "mpv_initialize");
        resolve(api->terminateDestroy, "mpv_terminate_destroy");
        resolve(api->setOptionString, "mpv_set_option_string");
        resolve(api->commandAsync, "mpv_command_async");
        resolve(api->observeProperty, "mpv_observe_property");
        resolve(api->waitEvent, "mpv_wait_event");
        resolve(api->setWakeupCallback, "mpv_set_wakeup_callback");
        resolve(api->errorString, "mpv_error_string");
        if (!complete) {
            // A library that opens but lacks a function counts as a failed candidate, and the next
            // name gets its chance.
            failures << name + QStringLiteral(": not a usable libmpv (functions missing)");
            m_library.unload();
            continue;
        }
        m_api = std::move(api);
        m_loadedFrom = name;
        m_error.clear();
        return true;
    }
    // Every candidate's reason is kept, as the last one alone may not be the one that matters to
    // the user.
    m_error = failures.join(QStringLiteral("; "));
    return false;
}

bool initializeMediaPlayerLibrary()
{
    // The load runs right here, on the calling thread, before the future is made. The finished
    // future only lets both start-up paths share the same answer and message.
    QFuture<bool> loaded = QtFuture::makeReadyFuture(MpvLibrary::instance().load());
    return finishLoadingMediaPlayerLibrary(loaded);
}

QFuture<bool> startLoadingMediaPlayerLibrary()
{
    return QtConcurrent::run([] { return MpvLibrary::instance().load(); });
}

bool finishLoadingMediaPlayerLibrary(QFuture<bool>& loading)
{
    // Start-up waits here before the window is shown; the load began before the store opened.
    loading.waitForFinished();
    // The error text is written by the loading thread, so it may be read only after the wait
    // above.
    MpvLibrary& library = MpvLibrary::instance();
    if (loading.result())
        return true;
    const QByteArray message
        = QStringLiteral("TARN Tool cannot start: a required dependency is missing: libmpv "
                         "could not be loaded (%1)\n")
              .arg(library.errorString())
              .toLocal8Bit();
    std::fputs(message.constData(), stderr);
    std::fflush(stderr);
    return false;
}

namespace {
// Sent along with each observed property and returned in its events as reply_userdata, which tells
// the three flags apart.
enum Observed : uint64_t { Pause = 1, CoreIdle, IdleActive };
}

MediaPlayer::MediaPlayer(QObject* parent)
    : MediaPlayer(Options {}, parent)
{
}

MediaPlayer::MediaPlayer(const Options& extraOptions, QObject* parent)
    : QObject(parent)
{
    MpvLibrary& library = MpvLibrary::instance();
    if (!library.load())
        throw MediaPlayerError(QStringLiteral("libmpv could not be loaded: ") + library.errorString());
    m_api = &library.api();
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = m_api->create();
    if (!m_mpv)
        throw MediaPlayerError(QStringLiteral("libmpv could not create a player"));

    // These must be set before mpv is initialized. The caller's options are appended, so one that
    // names the same option again is applied last.
    Options options = {
        { QStringLiteral("vid"), QStringLiteral("no") },
        { QStringLiteral("idle"), QStringLiteral("yes") },
        { QStringLiteral("pause"), QStringLiteral("yes") },
        { QStringLiteral("keep-open"), QStringLiteral("yes") },
        { QStringLiteral("network-timeout"), QStringLiteral("5") },
        { QStringLiteral("cache"), QStringLiteral("yes") },
        // A device URL is played as it is; mpv must not hand it to an external downloader.
        { QStringLiteral("ytdl"), QStringLiteral("no") },
    };
    options += extraOptions;
    for (const auto& [name, value] : options) {
        const int rc = m_api->setOptionString(m_mpv, name.toUtf8().constData(), value.toUtf8().constData());
        if (rc < 0) {
            const QString text = QStringLiteral("libmpv refused the option %1=%2: %3")
                                     .arg(name, value, QString::fromUtf8(m_api->errorString(rc)));
            // A constructor that throws runs no destructor, so the handle has to be ended here or
            // it would leak.
            m_api->terminateDestroy(m_mpv);
            m_mpv = nullptr;
            throw MediaPlayerError(text);
        }
    }
    const int rc = m_api->initialize(m_mpv);
    if (rc < 0) {
        m_api->terminateDestroy(m_mpv);
        m_mpv = nullptr;
        throw MediaPlayerError(
            QStringLiteral("libmpv did not start: ") + QString::fromUtf8(m_api->errorString(rc)));
    }
    m_api->observeProperty(m_mpv, Pause, "pause", MPV_FORMAT_FLAG);
    m_api->observeProperty(m_mpv, CoreIdle, "core-idle", MPV_FORMAT_FLAG);
    m_api->observeProperty(m_mpv, IdleActive, "idle-active", MPV_FORMAT_FLAG);
    // Set last: every throw in this constructor comes earlier, so no wakeup can carry a pointer to
    // a player that was never finished.
    m_api->setWakeupCallback(m_mpv, &MediaPlayer::wakeup, this);
}

MediaPlayer::~MediaPlayer()
{
    // Not dispose(), which would emit playingChanged from an object already being destroyed.
    shutdown();
}

// Called on one of mpv's threads: only post a drain to our own.
void MediaPlayer::wakeup(void* context)
{
    auto* self = static_cast<MediaPlayer*>(context);
    // True means a drain is already queued and will see this event too: ten wakeups in a row post
    // one call.
    if (self->m_wakeupPending.exchange(true))
        return;
    QMetaObject::invokeMethod(self, &MediaPlayer::drainEvents, Qt::QueuedConnection);
}

void MediaPlayer::drainEvents()
{
    // Cleared before the queue is read. Cleared afterwards, an event arriving between the last
    // read and the clearing would find the flag set, post nothing and stay unread.
    m_wakeupPending.store(false);
    // A slot may dispose or delete the player while the queue drains.
    QPointer<MediaPlayer> self(this);
    while (self && m_mpv) {
        // A time-out of 0 returns at once, with MPV_EVENT_NONE when the queue is empty. The event
        // belongs to mpv and lasts only until the next call.
        const mpv_event* event = m_api->waitEvent(m_mpv, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MediaPlayer::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        // A property without a value arrives in another format; its flag then keeps what it last
        // held.
        if (property->format != MPV_FORMAT_FLAG || !property->data)
            break;
        const bool value = *static_cast<const int*>(property->data) != 0;
        if (event.reply_userdata == Pause)
            m_paused = value;
        else if (event.reply_userdata == CoreIdle)
            m_coreIdle = value;
        else if (event.reply_userdata == IdleActive)
            m_idleActive = value;
        updatePlaying();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        emit fileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // A file that ends because it was stopped, replaced or played out is no error and passes
        // silently.
        if (end && end->reason == MPV_END_FILE_REASON_ERROR)
            emit errorOccurred(QString::fromUtf8(m_api->errorString(end->error)));
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        // The late answer to command(): one that mpv could not carry out is reported here, not to
        // the caller.
        if (event.error < 0)
            emit errorOccurred(QString::fromUtf8(m_api->errorString(event.error)));
        break;
    case MPV_EVENT_SHUTDOWN:
        // mpv is ending by itself. This clears the handle, which also ends the loop in
        // drainEvents.
        dispose();
        break;
    default:
        break;
    }
}

void MediaPlayer::updatePlaying()
{
    // Unpausing is not enough: after play() the core may still be idle while the stream fills its
    // cache, and this stays false until it runs.
    const bool playing = !m_paused && !m_coreIdle && !m_idleActive;
    if (playing == m_playing)
        return;
    // Stored before the signal, so a slot that asks isPlaying() gets the new answer.
    m_playing = playing;
    emit playingChanged(playing);
}

// Commands go out asynchronously: the window thread never waits for mpv's core.
void MediaPlayer::command(std::initializer_list<QByteArray> args)
{
    if (!m_mpv)
        return;
    // Holds only pointers into `args`, which live until the call returns; mpv finds the end of the
    // list by the null pointer.
    std::vector<const char*> argv;
    for (const QByteArray& arg : args)
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    m_api->commandAsync(m_mpv, 0, argv.data());
}

void MediaPlayer::open(const QString& url)
{
    // The URL is an argument of its own, not part of a command line, so blanks and quotes in it
    // need no escaping.
    command({ "loadfile", url.toUtf8(), "replace" });
}

void MediaPlayer::play()
{
    command({ "set", "pause", "no" });
}

void MediaPlayer::stop()
{
    command({ "stop" });
    // Pause belongs to the player, not to the file, and outlasts the stop. Without this the next
    // open() would start to sound before play().
    command({ "set", "pause", "yes" });
}

void MediaPlayer::dispose()
{
    // Remembered because shutdown() clears it. The signal goes out last, when the player is
    // already disposed, so a slot may delete it.
    const bool wasPlaying = m_playing;
    shutdown();
    if (wasPlaying)
        emit playingChanged(false);
}

void MediaPlayer::shutdown()
{
    m_playing = false;
    if (!m_mpv)
        return;
    // Emptying the member first makes a second shutdown() return early and turns every later
    // command into a no-op.
    mpv_handle* mpv = std::exchange(m_mpv, nullptr);
    // Once this returns no wakeup is running or will run for us.
    m_api->setWakeupCallback(mpv, nullptr, nullptr);
    // Shutting down may wait for a network read to give up; not on the window thread.
    auto terminateDestroy = m_api->terminateDestroy;
    (void)QtConcurrent::run([terminateDestroy, mpv] { terminateDestroy(mpv); });
}
