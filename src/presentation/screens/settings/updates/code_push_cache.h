#pragma once

// Clearing the code-push updater's cache when the player switches the update
// track or resets updates. The cache is the folder where the code-push
// platform keeps its packs, "<app-support folder>/code_push"; only that
// folder is ever deleted, and only when it is an absolute path strictly
// inside the support folder and not a link. A refusal or a failed deletion
// is only logged: the track change and the reset go on.

#include <QString>

#include <functional>
#include <optional>

namespace quorvalis {

inline constexpr auto kCodePushCacheFolderName = "code_push";

// The cache of the support folder.
QString codePushCacheFolder(const QString &supportFolder);

// Deletes `folder` with everything inside when it is safe to: none when it
// was deleted or did not exist, else why it was not.
std::optional<QString> removeCacheFolder(const QString &folder, const QString &supportFolder);

// Deletes the support folder's code-push cache and writes one "[AppUpdates]"
// line through `log` (the cleared path, or "Cache clear failed
// (non-fatal): …"). Never throws.
void clearCodePushCache(const QString &supportFolder, const std::function<void(const QString &line)> &log);

} // namespace quorvalis
