#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace quorvalis {

// The families of the design. Roboto Mono sets the small capitals of the
// profile tab's count chips; Material Icons draws an icon for its name.
enum class FontFamily { Rajdhani, Geist, GeistMono, RobotoMono, MaterialIcons };

// Registers the embedded font files and tells which face carries a design
// family at a weight. Rajdhani's files name each weight as a family of its
// own ("Rajdhani SemiBold" at weight 400), so a QFont cannot be asked for
// "Rajdhani" at 600; fontFor() hides that.
class FontRegistry
{
public:
    // Loads every embedded file once. Must run after the QGuiApplication
    // exists (Qt 6.4 crashes otherwise). Returns false when a file failed to
    // load; the faces that did load are still registered.
    static bool registerAppFonts();
    static bool isRegistered();

    // The families Qt reported for the loaded files.
    static QStringList loadedFamilies();
    // The design family's name as the design writes it.
    static QString designName(FontFamily family);

    // A font of the design family at a design weight (400..700), falling
    // back to the nearest loaded weight of that family.
    static QFont fontFor(FontFamily family, int weight);
};

} // namespace quorvalis
