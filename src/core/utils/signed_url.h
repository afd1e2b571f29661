#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvalis {

// Signed storage links (X-Goog-Date + X-Goog-Expires query parameters): the
// moment the link stops working, or nothing when the link does not say.
std::optional<QDateTime> signedUrlExpiry(const QString &link);

// Whether a link is still worth loading: not empty, and either without a
// known expiry or valid for more than five more minutes after `now`.
bool signedUrlIsUsable(const QString &link, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace quorvalis
