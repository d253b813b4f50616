#pragma once

#include <QString>

namespace app_paths {

// The user's documents directory, where the boxes, the recorded device certificates and the
// SSH known hosts live. TARN_DOCUMENTS_DIR overrides it (tests, portable runs); otherwise
// the platform's documents location, which HOME decides on Linux.
QString documentsDirectory();

// The tool's own configuration directory (deployment file, credential key). Created on demand.
QString configDirectory();

} // namespace app_paths
