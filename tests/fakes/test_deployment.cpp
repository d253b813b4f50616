/*
 * Writes a test's deployment values to an INI file named by TARN_CONFIG, and opens and closes the
 * store's boxes around a test.
 */
#include "fakes/test_deployment.h"

#include "platform/app_paths.h"
#include "platform/store.h"

#include <QSettings>

TestDeployment::TestDeployment(const QMap<QString, QString>& values)
    : m_values(values)
    , m_previous(qgetenv("TARN_CONFIG"))
{
    // The file exists before the variable names it.
    write();
    qputenv("TARN_CONFIG", path().toUtf8());
}

TestDeployment::~TestDeployment()
{
    if (m_previous.isEmpty())
        qunsetenv("TARN_CONFIG");
    else
        qputenv("TARN_CONFIG", m_previous);
}

void TestDeployment::set(const QString& key, const QString& value)
{
    m_values.insert(key, value);
    write();
}

void TestDeployment::write()
{
    QSettings settings(path(), QSettings::IniFormat);
    // Rewrites the whole map each time; sync puts it on disk before a reader opens the path.
    settings.clear();
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

TestStore::TestStore()
{
    store::init(app_paths::documentsDirectory());
    for (const char* name : { "hive-setting", "hive-mqtt", "hive-subscription" })
        store::openBox(QString::fromLatin1(name));
}

TestStore::~TestStore()
{
    store::closeAll();
}
