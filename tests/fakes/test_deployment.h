#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A deployment file of the test's own, named by TARN_CONFIG while this lives, so every server
// address can point at a fake on loopback. Keys as in the INI file ("servers/admin_base_url").
class TestDeployment {
public:
    explicit TestDeployment(const QMap<QString, QString>& values = {});
    ~TestDeployment();
    TestDeployment(const TestDeployment&) = delete;
    TestDeployment& operator=(const TestDeployment&) = delete;

    void set(const QString& key, const QString& value);
    QString path() const { return m_dir.path() + QStringLiteral("/deployment.ini"); }

private:
    void write();
    QTemporaryDir m_dir;
    QMap<QString, QString> m_values;
    QByteArray m_previous;
};

// The three boxes open in the test HOME's documents directory, as start-up leaves them.
// Closes them again when it goes.
class TestStore {
public:
    TestStore();
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;
};
