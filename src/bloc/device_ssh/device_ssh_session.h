#pragma once

#include "bloc/device_ssh/device_ssh_values.h"
#include "bloc/stream.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "platform/ssh_client.h"

// What the SSH session and its dialogs need of the page's bloc: the three streams the dialogs
// draw and the message stream for the failure toast.
class BlocSshCommands {
public:
    virtual ~BlocSshCommands() = default;

    virtual Stream<bool>& streamSshAuthenticated() = 0;
    virtual Stream<QString>& streamSshCmdResponse() = 0;
    virtual Stream<bool>& streamSaveInfoStatus() = 0;
    virtual void sinkSshAuthenticated(bool value) = 0;
    virtual void sinkSshCmdResponse(QString value) = 0;
    virtual void sinkSaveInfoStatus(bool value) = 0;
    virtual void sinkMessage(QString value) = 0;
};

// A device test page's SSH link to its device: "root" on port 22 of the device's host, the
// password asked from the settings record at login, the host key checked against the known
// hosts, keep-alive every 10 s. Each initTerminalSSH closes the client before and opens a new one,
// current from the start, so commands never reach a device the page no longer shows; a client
// whose connection fails leaves the page without one. Commands run on the current client, one
// channel each, without a pseudo-terminal (only a family's save command may ask for one); their
// output goes to the bloc's streams. A client that is no longer current (replaced, or the page
// left) says nothing more: neither its login, its failure nor the output of a command that ran on
// it reaches the streams. Nothing here waits: every operation returns at once.
class DeviceSshSession : public QObject {
    Q_OBJECT
public:
    DeviceSshSession(DeviceSshValues values, BlocSshCommands& bloc, QObject* parent);
    ~DeviceSshSession() override;

    // Closes the current client and connects a new one to the host part of `deviceAddress` (a
    // URL). A device that cannot be reached logs "Exception log: " + the reason, pushes false and
    // the family's failure toast, and leaves no current client.
    void initTerminalSSH(const QString& deviceAddress);
    // Runs `command` on the current client and publishes its output, standard output and
    // standard error in arrival order, once the command has run: the text when it is valid
    // UTF-8 (an output holding "Delete" also sets the save-info flag), else a text saying the
    // output could not be read, with a log line naming the command. Without a current client
    // nothing is sent and the family's failure toast shows.
    void sendCommandTerminalSsh(const QString& command);
    // Runs the family's identity-saving command for `tester` the same way, on a pseudo-terminal
    // when the family's values ask for one. False when there was no client to send it to. A save
    // that cannot run because its client then fails (connection or login refused, or lost)
    // publishes the family's failure text as its output, so the box does not stay on a save in
    // progress.
    bool sendSaveInfo(const QString& tester);
    // Runs "hwclock -u" the same way, without the "Delete" test.
    void sendCommandTerminalSshCheckTime();
    // Closes the client for good: the page has left.
    void close();

    SshClient* current() const { return m_current; }
    const DeviceSshValues& values() const { return m_values; }

private:
    enum class Kind { Command, Save, ClockCheck };
    void drop(SshClient* client);
    bool runCommand(const QString& command, Kind kind, bool withPty);
    bool hasSession();
    bool isCurrent(quint64 start) const { return !m_closed && start == m_starts; }
    QCoro::Task<> run(QString command, Kind kind, bool withPty = false);

    const DeviceSshValues m_values;
    BlocSshCommands& m_bloc;
    QPointer<SshClient> m_current;
    // The starts so far: a client's reports, and what a command run on it printed, count only while
    // no later start has replaced it. A failed client stays its start's, so a save on it can say so.
    quint64 m_starts = 0;
    bool m_closed = false;
};
