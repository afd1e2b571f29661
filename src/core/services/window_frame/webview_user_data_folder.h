#pragma once

// The embedded web view's user-data folder: the first candidate in which a
// probe file can be written, else the temporary folder's without probing.

#include <QString>
#include <qcorotask.h>

namespace quorvalis {

QCoro::Task<QString> resolveWebViewUserDataFolder(QString localAppData, QString tempFolder);

} // namespace quorvalis
