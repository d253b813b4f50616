#pragma once

#include <QString>
#include <QTemporaryDir>

// A private HOME for one test: the boxes land in its Documents, the tool's configuration in
// its .config. Restores the previous environment when it goes.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString documents() const { return m_dir.path() + QStringLiteral("/Documents"); }
    QString config() const { return m_dir.path() + QStringLiteral("/.config"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldXdgConfig;
    QByteArray m_oldDocuments;
};
