#include "core/utils/signed_url.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace quorvalis {

namespace {

// Links stop being offered this long before they expire, so a page that is
// loading when the link runs out does not fail halfway.
constexpr qint64 kExpiryMarginSeconds = 300;

} // namespace

std::optional<QDateTime> signedUrlExpiry(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QUrlQuery query(url);
    const QString dateKey = QStringLiteral("X-Goog-Date");
    const QString expiresKey = QStringLiteral("X-Goog-Expires");
    if (!query.hasQueryItem(dateKey) || !query.hasQueryItem(expiresKey))
        return std::nullopt;

    bool ok = false;
    const qint64 expiresSeconds = query.queryItemValue(expiresKey, QUrl::FullyDecoded).toLongLong(&ok);
    if (!ok || expiresSeconds <= 0)
        return std::nullopt;

    static const QRegularExpression datePattern(QStringLiteral(R"(^\d{8}T\d{6}Z$)"));
    const QString dateText = query.queryItemValue(dateKey, QUrl::FullyDecoded);
    if (!datePattern.match(dateText).hasMatch())
        return std::nullopt;
    // Date and time are read apart so no local-time rule (a DST gap) applies.
    const QDate date = QDate::fromString(dateText.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(dateText.mid(9, 6), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).addSecs(expiresSeconds);
}

bool signedUrlIsUsable(const QString &link, const QDateTime &now)
{
    if (link.isEmpty())
        return false;
    const auto expiry = signedUrlExpiry(link);
    if (!expiry)
        return true;
    return *expiry > now.addSecs(kExpiryMarginSeconds);
}

} // namespace quorvalis
