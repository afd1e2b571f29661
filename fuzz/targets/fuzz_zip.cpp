// Bundle extraction as the updater runs it: the input is the archive (a file
// in a scratch folder, which scripts/fuzz keeps on a memory file system),
// extracted on the worker into a staging folder three levels down. After
// every input nothing may lie outside the staging folder, nothing inside it
// may be a link or resolve elsewhere, a refused archive leaves no staging
// folder, and the archive is consumed.

#include "core/services/coach/delivery/safe_zip_extractor.h"
#include "fuzz_support.h"
#include "wait_for.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <qcorotask.h>

using namespace quorvalis;

namespace {

// Small limits keep one input fast; the checks against them are the same.
const ZipExtractLimits kLimits { 4 << 20, 256 };

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void checkStaging(const QString &root, const QString &dest, bool accepted)
{
    // Only the chain of folders down to the staging folder lies outside it,
    // and a refused archive leaves no staging folder at all.
    fuzz::require(namesIn(root) == QStringList { QStringLiteral("a") }, "nothing written beside the chain");
    fuzz::require(namesIn(root + QStringLiteral("/a")) == QStringList { QStringLiteral("b") }, "nothing written above");
    const QStringList expected = accepted ? QStringList { QStringLiteral("dest") } : QStringList {};
    fuzz::require(namesIn(root + QStringLiteral("/a/b")) == expected, "nothing next to the staging folder");
    if (!accepted)
        return;

    const QString canonicalDest = QFileInfo(dest).canonicalFilePath();
    QDirIterator it(canonicalDest, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        fuzz::require(!info.isSymLink(), "no link is extracted");
        fuzz::require(info.canonicalFilePath().startsWith(canonicalDest + u'/'),
            "every entry resolves inside the staging folder");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static fuzz::ScratchFolder scratch;
    static fuzz::ScratchFolder archives;
    scratch.clear();
    archives.clear();
    const QString archivePath = archives.path() + QStringLiteral("/bundle.zip");
    fuzz::writeFile(archivePath, fuzz::bytesOf(data, size));
    QDir().mkpath(scratch.path() + QStringLiteral("/a/b"));
    const QString dest = scratch.path() + QStringLiteral("/a/b/dest");
    bool accepted = false;
    try {
        QCoro::Task<ZipExtractResult> job = extractZipInIsolate(dest, archivePath, kLimits);
        const ZipExtractResult result = test::waitFor(std::move(job));
        accepted = true;
        if (result.exePath)
            fuzz::require(
                QFileInfo(*result.exePath).canonicalFilePath().startsWith(QFileInfo(dest).canonicalFilePath() + u'/'),
                "the executable lies inside the staging folder");
    } catch (const ZipSlipException &) {
    } catch (const ZipLimitException &) {
    } catch (const ZipExtractError &) { }
    fuzz::require(!QFileInfo::exists(archivePath), "the archive is consumed");
    checkStaging(scratch.path(), dest, accepted);
    return 0;
}
