#pragma once

// An "ffplay" of the test's own first on PATH for as long as it lives: it writes the arguments
// it was started with, one per line, and ends. Header-only.

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class StubFfplay {
public:
    StubFfplay()
        : m_path(qgetenv("PATH"))
    {
        const QString script = m_bin.filePath(QStringLiteral("ffplay"));
        QFile file(script);
        if (!m_bin.isValid() || !file.open(QIODevice::WriteOnly))
            return;
        file.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/args'\n").arg(m_bin.path()).toUtf8());
        file.close();
        QFile::setPermissions(
            script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_path);
        m_ready = true;
    }
    ~StubFfplay() { qputenv("PATH", m_path); }
    StubFfplay(const StubFfplay&) = delete;
    StubFfplay& operator=(const StubFfplay&) = delete;

    bool ready() const { return m_ready; }
    // What the last start was given; empty until it ran.
    QStringList arguments() const
    {
        QFile args(m_bin.filePath(QStringLiteral("args")));
        if (!args.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
    bool m_ready = false;
};
