#pragma once

// The embedded web view's user-data folder: the first candidate in which a
// probe file can be written. On Windows the temporary folder's is the answer
// without probing when none passes. Elsewhere the web view's cookies and
// storage never live in a folder another account could make or swap: each
// level is created for this user alone, a folder of another account or a
// link in its place fails the candidate, and with none left the answer is
// empty (the viewer cannot open the lesson).

#include <QString>
#include <qcorotask.h>

namespace quorvalis {

QCoro::Task<QString> resolveWebViewUserDataFolder(QString localAppData, QString fallbackFolder);

// The second candidate: the temporary folder on Windows; elsewhere
// XDG_RUNTIME_DIR, else the cache home (never the shared temporary folder).
QString webViewFallbackFolder();

} // namespace quorvalis
