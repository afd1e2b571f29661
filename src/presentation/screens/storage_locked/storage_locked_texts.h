#pragma once

// The storage-locked screen's texts. The advice names what the player has
// on the platform the application runs on.

#include <QString>
#include <QStringList>

namespace quorvalis {

struct StorageLockedTexts
{
    enum class Platform { Windows, Linux };

    QString headline;
    QString explanation;
    QString whatToTry;
    QStringList steps;

    static Platform currentPlatform();
    static StorageLockedTexts forPlatform(Platform platform);
    // "(box: quorvalis.lock)"
    static QString boxLabel(const QString &lockFileName);
};

} // namespace quorvalis
