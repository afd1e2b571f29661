/*
 * Fills in the screen's texts for a platform passed as an argument, so either wording can be built
 * on any system. currentPlatform() settles the running platform at compile time, while
 * forPlatform() picks the variants that differ: the word for the machine and the first two steps.
 */
#include "presentation/screens/storage_locked/storage_locked_texts.h"

namespace quorvalis {

// Every build that isn't for Windows counts as Linux here.
StorageLockedTexts::Platform StorageLockedTexts::currentPlatform()
{
#ifdef Q_OS_WIN
    return Platform::Windows;
#else
    return Platform::Linux;
#endif
}

StorageLockedTexts StorageLockedTexts::forPlatform(Platform platform)
{
    const bool windows = platform == Platform::Windows;
    StorageLockedTexts texts;
    texts.headline = QStringLiteral("Quorvalis is already running");
    texts.explanation = QStringLiteral("Another copy of Quorvalis is open on this %1 and is using the local "
                                       "database. Two copies can't run at the same time.")
                            .arg(windows ? QStringLiteral("PC") : QStringLiteral("computer"));
    texts.whatToTry = QStringLiteral("What to try:");
    texts.steps = {
        windows ? QStringLiteral("1. Look for an existing Quorvalis window (check the taskbar).")
                : QStringLiteral("1. Look for an existing Quorvalis window (check the window list)."),
        windows ? QStringLiteral("2. Quit it with its close button, or Alt+F4.")
                : QStringLiteral("2. Quit it with its close button."),
        QStringLiteral("3. Then try opening Quorvalis again."),
    };
    return texts;
}

QString StorageLockedTexts::boxLabel(const QString &lockFileName)
{
    // Joined by concatenation rather than arg(), so a percent sign in the file name stays as it
    // is.
    return QStringLiteral("(box: ") + lockFileName + u')';
}

} // namespace quorvalis
