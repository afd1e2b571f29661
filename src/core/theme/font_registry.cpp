/*
 * Loads the embedded font files into Qt and maps each design family and weight to the family name
 * and weight that select the face. registerAppFonts() fills a process-wide registry in two passes,
 * first loading files and then resolving faces, and fontFor() searches it for the nearest weight.
 * Until then the registry is empty and fontFor() asks by the design name. The registry has no
 * lock, so registration must not overlap with use from another thread.
 */
#include "core/theme/font_registry.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>

#include <cstdlib>
#include <map>

Q_LOGGING_CATEGORY(lcFonts, "quorvalis.fonts")

namespace quorvalis {
namespace {

// What a QFont must ask for to get one loaded face. The weight is the one Qt knows, which can
// differ from the design weight, as with a SemiBold file that Qt lists at 400.
struct Face
{
    QString family;
    int qtWeight = QFont::Normal;
};

struct FontFile
{
    FontFamily family;
    int weight;
    const char *resource;
};

// Each family and weight pair must appear once. It becomes the key in Registry::faces, so a
// duplicate would replace the earlier face and keep the face count below the file count.
constexpr FontFile kFiles[] = {
    { FontFamily::Rajdhani, 400, ":/quorvalis/fonts/rajdhani-latin-400-normal.woff2" },
    { FontFamily::Rajdhani, 500, ":/quorvalis/fonts/rajdhani-latin-500-normal.woff2" },
    { FontFamily::Rajdhani, 600, ":/quorvalis/fonts/rajdhani-latin-600-normal.woff2" },
    { FontFamily::Rajdhani, 700, ":/quorvalis/fonts/rajdhani-latin-700-normal.woff2" },
    { FontFamily::Geist, 400, ":/quorvalis/fonts/Geist-Regular.ttf" },
    { FontFamily::Geist, 500, ":/quorvalis/fonts/Geist-Medium.ttf" },
    { FontFamily::Geist, 600, ":/quorvalis/fonts/Geist-SemiBold.ttf" },
    { FontFamily::Geist, 700, ":/quorvalis/fonts/Geist-Bold.ttf" },
    { FontFamily::GeistMono, 400, ":/quorvalis/fonts/GeistMono-Regular.ttf" },
    { FontFamily::GeistMono, 500, ":/quorvalis/fonts/GeistMono-Medium.ttf" },
    { FontFamily::RobotoMono, 400, ":/quorvalis/fonts/roboto-mono-latin-400-normal.woff2" },
    { FontFamily::RobotoMono, 500, ":/quorvalis/fonts/roboto-mono-latin-500-normal.woff2" },
    { FontFamily::RobotoMono, 600, ":/quorvalis/fonts/roboto-mono-latin-600-normal.woff2" },
    { FontFamily::RobotoMono, 700, ":/quorvalis/fonts/roboto-mono-latin-700-normal.woff2" },
    { FontFamily::MaterialIcons, 400, ":/quorvalis/fonts/material-icons-latin-400-normal.woff2" },
};

struct Registry
{
    // Set before loading begins and never cleared, so it records that registration was attempted,
    // not that every file loaded.
    bool registered = false;
    QStringList families;
    // Keyed by design family and design weight. The map's order makes fontFor() meet the weights
    // of a family from light to heavy.
    std::map<std::pair<FontFamily, int>, Face> faces;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// A file whose family holds only its own face is addressed by that family at
// the face's weight; one that shares its family with the other weights is
// addressed by the family at the design weight.
Face faceOf(const QStringList &families, int designWeight)
{
    for (const QString &family : families) {
        const QStringList styles = QFontDatabase::styles(family);
        if (styles.size() == 1)
            return { family, QFontDatabase::weight(family, styles.first()) };
    }
    return { families.value(0), designWeight };
}

} // namespace

bool FontRegistry::registerAppFonts()
{
    Q_ASSERT_X(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), "registerAppFonts",
        "fonts can only be registered once the QGuiApplication exists");
    Registry &r = registry();
    // A repeated call loads nothing and judges by the face count: with 15 files listed, 14
    // resolved faces give false again.
    if (r.registered)
        return r.faces.size() == std::size(kFiles);
    r.registered = true;
    bool ok = true;
    std::vector<std::pair<const FontFile *, QStringList>> loaded;
    for (const FontFile &file : kFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file.resource));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A failed file costs only its own face; the loop goes on with the rest.
        if (id < 0 || families.isEmpty()) {
            qCWarning(lcFonts) << "could not load" << file.resource;
            ok = false;
            continue;
        }
        loaded.emplace_back(&file, families);
        for (const QString &family : families) {
            if (!r.families.contains(family))
                r.families << family;
        }
    }
    // Faces are resolved once every file is in, since a family's style list
    // grows as its weights arrive.
    for (const auto &[file, families] : loaded)
        r.faces[{ file->family, file->weight }] = faceOf(families, file->weight);
    return ok;
}

bool FontRegistry::isRegistered()
{
    return registry().registered;
}

QStringList FontRegistry::loadedFamilies()
{
    return registry().families;
}

QString FontRegistry::designName(FontFamily family)
{
    switch (family) {
    case FontFamily::Rajdhani:
        return QStringLiteral("Rajdhani");
    case FontFamily::Geist:
        return QStringLiteral("Geist");
    case FontFamily::GeistMono:
        return QStringLiteral("Geist Mono");
    case FontFamily::RobotoMono:
        return QStringLiteral("Roboto Mono");
    case FontFamily::MaterialIcons:
        return QStringLiteral("Material Icons");
    }
    // Reached only by a value outside the enum. Having no default case lets the compiler warn when
    // a new family is not handled.
    return {};
}

QFont FontRegistry::fontFor(FontFamily family, int weight)
{
    const Registry &r = registry();
    const Face *best = nullptr;
    int bestDistance = 0;
    for (const auto &[key, face] : r.faces) {
        if (key.first != family)
            continue;
        // With every file loaded, Geist Mono has 400 and 500, so a request for 700 gets 500. The
        // strict comparison keeps the first of two equally near weights, so 450 gets 400.
        const int distance = std::abs(key.second - weight);
        if (!best || distance < bestDistance) {
            best = &face;
            bestDistance = distance;
        }
    }
    QFont font;
    if (best) {
        font.setFamilies({ best->family });
        // The face's own weight, not the requested one: asking for 600 from a family that holds
        // only a 400 face could make Qt embolden it.
        font.setWeight(QFont::Weight(best->qtWeight));
    } else {
        // Not registered (a test without fonts): ask by the design's name.
        font.setFamilies({ designName(family) });
        font.setWeight(QFont::Weight(weight));
    }
    // Text must never silently borrow synthetic bold from a lighter face.
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

} // namespace quorvalis
