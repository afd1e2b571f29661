// Files that Steam and the game write or that a user may edit: Steam's
// library-folder list, the registry query's output, the game-state config's
// auth token, and the coach's callout rules records.

#include "core/services/gsi/gsi_constants.h"
#include "core/services/gsi/steam_locations.h"
#include "core/utils/json.h"
#include "data/models/callout_rules_state.h"
#include "fuzz_support.h"

#include <QFile>

using namespace quorvalis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes);

    const QStringList paths = scanLibraryFolderPaths(text);
    for (const QString &path : paths)
        fuzz::require(!path.contains(u'"'), "a library path ends at its closing quote");
    static fuzz::ScratchFolder folder;
    const QString file = folder.path() + QStringLiteral("/libraryfolders.vdf");
    fuzz::writeFile(file, bytes);
    const LibraryFoldersScan scan = readLibraryFolders(file);
    fuzz::require(scan.error || scan.paths == paths, "the file reads as its text scans");

    parseRegQueryInstallPath(text);
    if (const std::optional<QString> token = GsiConstants::readAuthToken(text))
        fuzz::require(!token->contains(u'"'), "a token ends at its closing quote");

    if (const std::optional<Json> json = parseJson(bytes)) {
        try {
            const CalloutRulesState state = CalloutRulesState::fromJson(*json);
            state.supports(QStringLiteral("conditional_prompts"));
        } catch (const CalloutRulesTypeError &) { }
    }
    return 0;
}
