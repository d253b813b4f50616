/*
 * Works out the directories for the user's documents and the tool's configuration.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace app_paths {

QString documentsDirectory()
{
    const QString overridden = qEnvironmentVariable("TARN_DOCUMENTS_DIR");
    // A variable set to an empty text counts as unset.
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString configDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        + QStringLiteral("/tarn-tool");
    // Does nothing if the directory already exists; a failure is not reported.
    QDir().mkpath(dir);
    return dir;
}

} // namespace app_paths
