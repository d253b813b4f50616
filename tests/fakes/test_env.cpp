/*
 * Redirects the home and configuration variables to a temporary directory and restores them on
 * destruction.
 */
#include "test_env.h"

#include <QDir>

TestHome::TestHome()
    : m_oldHome(qgetenv("HOME"))
    , m_oldXdgConfig(qgetenv("XDG_CONFIG_HOME"))
    , m_oldDocuments(qgetenv("TARN_DOCUMENTS_DIR"))
{
    QDir().mkpath(documents());
    QDir().mkpath(config());
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
    qunsetenv("TARN_DOCUMENTS_DIR");
}

static void restore(const char* name, const QByteArray& value)
{
    // qgetenv gives an empty array for an unset variable, so empty is restored as unset.
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

TestHome::~TestHome()
{
    restore("HOME", m_oldHome);
    restore("XDG_CONFIG_HOME", m_oldXdgConfig);
    restore("TARN_DOCUMENTS_DIR", m_oldDocuments);
}
