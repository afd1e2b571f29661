/*
 * Fetches signed indexes and packs over HTTP, stages a pack on disk and registers it as a Qt
 * resource at start. update() writes a patch to staged.incoming and renames that to staged; the
 * next boot() verifies it, renames it to current and registers it. boot() also leaves a mark that
 * markBootStable() or markQuitBeforeStable() removes; if the mark is still there at the following
 * boot(), the patch is dropped and recorded as rejected. Checks and updates compare offers with
 * m_boot, so boot() has to run before them and before either mark call.
 */
#include "core/services/app_update/code_push/http_code_push_platform.h"

#include "core/config/app_config.h"
#include "core/network/update_transport.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/sha256.h"
#include "native/file_sync.h"
#include "native/untrusted_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QResource>
#include <QSaveFile>

#include <variant>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcCodePush, "quorvalis.codepush")

constexpr auto kStaged = "staged";
constexpr auto kCurrent = "current";
// A sibling of the staged folder, so staging ends with a rename inside one parent folder.
constexpr auto kIncoming = "staged.incoming";
constexpr auto kPack = "pack.rcc";
constexpr auto kIndex = "index.json";
constexpr auto kSignature = "index.sig";
// Lies inside the current folder, so removing that folder takes the mark with it.
constexpr auto kBooting = "booting";
constexpr auto kRejected = "rejected.json";
// If this grows, the list must still fit the 16 KiB that isRejected() and reject() read, because a
// list that does not read or parse counts as empty.
constexpr int kKeptRejections = 32;
constexpr qint64 kMaxSignatureBytes = 256;

void logLine(const QString &line)
{
    qCInfo(lcCodePush).noquote() << "[CodePush] " + line;
}

// Our own files, but in a folder any program of this user can write: a
// planted link, FIFO or device is never followed or waited on, and the
// read is capped.
std::optional<QByteArray> readCapped(const QString &path, qint64 cap)
{
    const native::UntrustedFileRead read
        = native::readUntrustedFile(QFile::encodeName(path).toStdString(), std::uint64_t(cap));
    if (!read.ok())
        return std::nullopt;
    return QByteArray(read.bytes.data(), qsizetype(read.bytes.size()));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed or short
    // write leaves the earlier content as it was.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// Removes a file so that a power cut right after cannot bring it back.
bool removeDurably(const QString &path)
{
    // remove() also fails when there was no such file, so only a file that still exists counts as
    // a failure.
    if (!QFile::remove(path) && QFileInfo::exists(path))
        return false;
#if defined(Q_OS_UNIX)
    // Deleting a name changes the folder and not the file, so it is the folder that gets synced.
    // O_NOFOLLOW makes the open fail if the folder itself is a symbolic link.
    const int folder = ::open(
        QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = native::syncToDisk(folder) == 0;
    ::close(folder);
    return synced;
#else
    return true;
#endif
}

// Makes a text fit for one URL segment: "1.4.2+37" becomes "1.4.2%2B37".
QString pathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The index of a pack folder, read without its signature: for the numbers
// the checker asks about, never for what gets booted.
std::optional<int> patchOfFolder(const QString &folder)
{
    // No folder means no patch, while a folder whose index cannot be read, does not parse or names
    // no patch throws. Callers can thus tell "nothing there" from "damaged".
    if (!QFileInfo::exists(folder))
        return std::nullopt;
    const std::optional<QByteArray> bytes
        = readCapped(folder + u'/' + QLatin1String(kIndex), CodePushIndex::kMaxBodyBytes);
    const CodePushIndexResult parsed = bytes ? parseCodePushIndex(*bytes) : CodePushIndexResult {};
    if (!parsed.index || !parsed.index->patchNumber)
        throw CodePushReadError(("unreadable patch index in " + folder).toStdString());
    return parsed.index->patchNumber;
}

// A network failure unless a 200 came back.
void requireOk(const WholeResponseOutcome &outcome, const QString &what)
{
    if (!outcome.response)
        throw CodePushUpdateError(CodePushFailure::network,
            outcome.timedOut ? what + QStringLiteral(" request timed out")
                             : what + QStringLiteral(" request failed: ") + outcome.error);
    // Strictly 200: a 204 or 206 fails too, because the body is taken as the whole file.
    if (outcome.response->status != 200)
        throw CodePushUpdateError(
            CodePushFailure::network, what + QStringLiteral(" answered HTTP %1").arg(outcome.response->status));
}

} // namespace

HttpCodePushSettings HttpCodePushSettings::fromConfig(const QString &appSupportFolder, const QString &appVersion)
{
    return { QUrl(AppConfig::codePushBaseUrl()), codePushSigningKey(), appSupportFolder + QStringLiteral("/code_push"),
        appVersion };
}

HttpCodePushPlatform::HttpCodePushPlatform(HttpCodePushSettings settings, QNetworkAccessManager &network, Clock &clock)
    : m_settings(std::move(settings)), m_network(network), m_clock(clock)
{ }

HttpCodePushPlatform::~HttpCodePushPlatform()
{
    // Qt needs the same file and root here as at registration. The name is empty unless boot()
    // registered a pack.
    if (!m_registeredFile.isEmpty())
        QResource::unregisterResource(m_registeredFile, QString::fromLatin1(kResourceRoot));
}

QString HttpCodePushPlatform::path(const QString &name) const
{
    return m_settings.folder + u'/' + name;
}

bool HttpCodePushPlatform::isAvailable() const
{
    // The version forms the URL and is compared with each index, and with an empty folder path()
    // would point at the root of the file system. When this is false, boot() gives no patch,
    // checks answer `unavailable` and update() throws.
    return isUpdateTransportAllowed(m_settings.baseUrl) && !m_settings.appVersion.isEmpty()
        && !m_settings.folder.isEmpty();
}

QUrl HttpCodePushPlatform::indexUrl(const QString &track) const
{
    QString base = m_settings.baseUrl.toString();
    // Without this, a base address with a trailing slash would give "//codepush/".
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + QStringLiteral("/codepush/") + pathSegment(track) + u'/' + pathSegment(m_settings.appVersion)
        + QStringLiteral("/index.json"));
}

QUrl HttpCodePushPlatform::packUrl(const QString &track, int patchNumber) const
{
    // resolved() replaces the last segment, so "index.json" becomes "patch-3.rcc" in the same
    // remote folder.
    return indexUrl(track).resolved(QUrl(QStringLiteral("patch-%1.rcc").arg(patchNumber)));
}

bool HttpCodePushPlatform::isRejected(int patchNumber) const
{
    const std::optional<QByteArray> bytes = readCapped(path(QString::fromLatin1(kRejected)), 16 * 1024);
    const std::optional<Json> list = bytes ? parseJson(*bytes) : std::nullopt;
    // A missing or damaged list counts as "nothing rejected", so it cannot block patches.
    if (!list || !list->is_array())
        return false;
    const std::string version = toStdString(m_settings.appVersion);
    for (const Json &entry : *list) {
        // Both must match, as patch numbers count per app version: dropping patch 3 of one version
        // leaves patch 3 of the next one usable.
        if (jsonAt(entry, "app_version") == version && jsonAt(entry, "patch_number") == patchNumber)
            return true;
    }
    return false;
}

void HttpCodePushPlatform::reject(int patchNumber)
{
    const QString file = path(QString::fromLatin1(kRejected));
    const std::optional<QByteArray> bytes = readCapped(file, 16 * 1024);
    std::optional<Json> list = bytes ? parseJson(*bytes) : std::nullopt;
    if (!list || !list->is_array())
        list = Json::array();
    // The two braced pairs form one JSON object, appended at the end; the oldest entry is
    // therefore at the front and is the first to go when the list passes its limit.
    list->push_back({ { "app_version", toStdString(m_settings.appVersion) }, { "patch_number", patchNumber } });
    while (list->size() > size_t(kKeptRejections))
        list->erase(list->begin());
    if (!writeFile(file, toCompactJson(*list)))
        logLine(QStringLiteral("could not record dropped patch %1").arg(patchNumber));
}

// The order of the steps matters. A marked patch is rejected before the staged one is promoted,
// because promotion deletes the current folder together with its mark, and because the staged pack
// is then compared with the updated list.
HttpCodePushPlatform::Boot HttpCodePushPlatform::boot()
{
    // The early returns below hand out this empty value, which means that no patch was booted.
    m_boot = {};
    if (!isAvailable()) {
        // Nothing is booted, staged or fetched from an address anyone on the path could answer.
        if (!m_settings.baseUrl.isEmpty() && !isUpdateTransportAllowed(m_settings.baseUrl))
            logLine(updateTransportRefusal(QStringLiteral("CODE_PUSH_URL"), m_settings.baseUrl));
        return m_boot;
    }
    QDir().mkpath(m_settings.folder);
    const QString current = path(QString::fromLatin1(kCurrent));
    const QString staged = path(QString::fromLatin1(kStaged));
    // Whatever is still here was left by an update that did not finish, since the rename away from
    // this name is its last step.
    QDir(path(QString::fromLatin1(kIncoming))).removeRecursively();

    // The whole check of one pack folder: signed index, this version, size and hash.
    auto verify = [this](const QString &folder) -> std::variant<CodePushIndex, QString> {
        const std::optional<QByteArray> body
            = readCapped(folder + u'/' + QLatin1String(kIndex), CodePushIndex::kMaxBodyBytes);
        const std::optional<QByteArray> signature
            = readCapped(folder + u'/' + QLatin1String(kSignature), kMaxSignatureBytes);
        if (!body || !signature)
            return QStringLiteral("index or signature missing");
        // The signature is checked at each boot and not just at download, because the files may
        // have changed on disk since then.
        const CodePushIndexResult read
            = readSignedCodePushIndex(*body, QString::fromLatin1(*signature), m_settings.signingKey);
        if (!read.index)
            return read.error;
        // A valid signature does not make a pack fit: after an app upgrade, a pack staged for the
        // earlier version is dropped here.
        if (read.index->appVersion != m_settings.appVersion)
            return QStringLiteral("pack is for app version ") + read.index->appVersion;
        if (!read.index->patchNumber)
            return QStringLiteral("index names no patch");
        const QString pack = folder + u'/' + QLatin1String(kPack);
        // Hashed now and registered later by its path: only a file of our
        // own making, never a link to one elsewhere.
        const QFileInfo packInfo(pack);
        if (packInfo.isSymLink() || !packInfo.isFile())
            return QStringLiteral("pack is not a regular file");
        // Comparing sizes first spares hashing a whole file that cannot match.
        if (packInfo.size() != read.index->size)
            return QStringLiteral("pack size differs from the index");
        const std::optional<QString> packHash = sha256HexOfFile(pack);
        if (!packHash || packHash->toLatin1() != read.index->sha256Hex)
            return QStringLiteral("pack SHA-256 differs from the index");
        return *read.index;
    };

    // The mark is written just before registration, so finding it means the last run neither
    // became stable nor cleared the mark on quitting.
    if (QFileInfo::exists(current + u'/' + QLatin1String(kBooting))) {
        std::optional<int> missed;
        try {
            // Only the number is needed, to record the drop. If the index is unreadable the folder
            // is still deleted, but nothing goes on the rejected list.
            missed = patchOfFolder(current);
        } catch (const CodePushReadError &) {
            missed.reset();
        }
        if (missed)
            reject(*missed);
        QDir(current).removeRecursively();
        logLine(QStringLiteral("patch %1 missed the boot-stable mark; dropped")
                    .arg(missed ? QString::number(*missed) : QStringLiteral("(unknown)")));
    }

    if (QFileInfo::exists(staged)) {
        const std::variant<CodePushIndex, QString> checked = verify(staged);
        if (const QString *problem = std::get_if<QString>(&checked)) {
            logLine(QStringLiteral("staged pack deleted: ") + *problem);
            QDir(staged).removeRecursively();
        } else if (isRejected(*std::get<CodePushIndex>(checked).patchNumber)) {
            logLine(QStringLiteral("staged pack deleted: patch %1 was dropped before")
                        .arg(*std::get<CodePushIndex>(checked).patchNumber));
            QDir(staged).removeRecursively();
        } else {
            // The old folder has to go first, because rename() does not replace an existing one.
            // If the rename then fails, neither folder is left and boot() returns without a patch.
            QDir(current).removeRecursively();
            if (!QDir().rename(staged, current)) {
                logLine(QStringLiteral("staged pack could not be moved into place; deleted"));
                QDir(staged).removeRecursively();
            }
        }
    }

    if (!QFileInfo::exists(current))
        return m_boot;
    // This also covers a pack kept from an earlier run, which did not pass through the staged
    // branch above.
    const std::variant<CodePushIndex, QString> checked = verify(current);
    if (const QString *problem = std::get_if<QString>(&checked)) {
        logLine(QStringLiteral("current pack deleted: ") + *problem);
        QDir(current).removeRecursively();
        return m_boot;
    }
    const int patch = *std::get<CodePushIndex>(checked).patchNumber;
    const QString pack = current + u'/' + QLatin1String(kPack);
    // The mark goes down first: a boot that dies while registering counts as missed.
    if (!writeFile(current + u'/' + QLatin1String(kBooting), QByteArray::number(patch))
        || !QResource::registerResource(pack, QString::fromLatin1(kResourceRoot))) {
        logLine(QStringLiteral("patch %1 could not be registered; deleted").arg(patch));
        // This takes the mark along, so a failed registration is not counted as a missed boot next
        // time and the patch is not rejected.
        QDir(current).removeRecursively();
        return m_boot;
    }
    // Set only once registration has worked, since the destructor unregisters whatever is named
    // here.
    m_registeredFile = pack;
    m_boot = { patch, QString::fromLatin1(kResourceRoot) };
    logLine(QStringLiteral("booted patch %1 of %2").arg(patch).arg(m_settings.appVersion));
    return m_boot;
}

void HttpCodePushPlatform::markBootStable()
{
    if (!m_boot.patchNumber)
        return;
    // From here on, a crash no longer counts against this patch at the next boot().
    QFile::remove(path(QString::fromLatin1(kCurrent)) + u'/' + QLatin1String(kBooting));
    logLine(QStringLiteral("patch %1 reached the boot-stable mark").arg(*m_boot.patchNumber));
}

// For a normal quit before the stable mark: clearing the mark lets the next boot() try the same
// patch again. The removal is synced to disk because a mark that came back after a power cut would
// get the patch rejected.
void HttpCodePushPlatform::markQuitBeforeStable()
{
    if (!m_boot.patchNumber)
        return;
    const QString mark = path(QString::fromLatin1(kCurrent)) + u'/' + QLatin1String(kBooting);
    // No mark means the stable point was already reached, so there is nothing to clear.
    if (!QFileInfo::exists(mark))
        return;
    if (!removeDurably(mark)) {
        logLine(QStringLiteral("patch %1: the boot mark could not be cleared at quit").arg(*m_boot.patchNumber));
        return;
    }
    logLine(QStringLiteral("patch %1 quit before the boot-stable mark; kept").arg(*m_boot.patchNumber));
}

std::optional<int> HttpCodePushPlatform::readCurrentPatch() const
{
    // Answers from memory for the running process, so changes to the folders do not alter it.
    return m_boot.patchNumber;
}

std::optional<int> HttpCodePushPlatform::readNextPatch() const
{
    return patchOfFolder(path(QString::fromLatin1(kStaged)));
}

// Takes the track by value, as the coroutine still needs it after suspending. The body goes back
// as received, together with its signature, because update() stores both and boot() checks the
// signature over those same bytes.
QCoro::Task<HttpCodePushPlatform::FetchedIndex> HttpCodePushPlatform::fetchIndex(QString track)
{
    const QUrl url = indexUrl(track);
    QCoro::Task<WholeResponseOutcome> get
        = getWholeResponse(m_network, url, {}, kIndexLimit, m_clock, CodePushIndex::kMaxBodyBytes);
    const WholeResponseOutcome outcome = co_await get;
    requireOk(outcome, QStringLiteral("index"));
    const std::optional<QByteArray> header = outcome.response->header(kCodePushSignatureHeader);
    const CodePushIndexResult read = readSignedCodePushIndex(outcome.response->body,
        header ? std::optional<QString>(QString::fromLatin1(*header)) : std::nullopt, m_settings.signingKey);
    if (!read.index)
        throw CodePushUpdateError(read.failure, read.error);
    // The signature proves who made the index, not that it belongs to this request: one signed for
    // "staging" but served for "stable" stops here.
    if (read.index->appVersion != m_settings.appVersion || read.index->track != track)
        throw CodePushUpdateError(CodePushFailure::versionMismatch,
            QStringLiteral("index is for %1 on %2").arg(read.index->appVersion, read.index->track));
    co_return FetchedIndex { *read.index, outcome.response->body, header ? header->trimmed() : QByteArray() };
}

QCoro::Task<CodePushCheck> HttpCodePushPlatform::checkForUpdates(QString track)
{
    if (!isAvailable())
        co_return CodePushCheck::unavailable;
    try {
        QCoro::Task<FetchedIndex> fetch = fetchIndex(track);
        const FetchedIndex fetched = co_await fetch;
        const std::optional<int> offered = fetched.index.patchNumber;
        if (!offered)
            co_return CodePushCheck::upToDate;
        // With patch 5 offered, staged 5 gives `restartRequired`; failing that, booted 5 or a
        // rejected 5 gives `upToDate`; booted 3 with staged 4 gives `outdated`. A damaged staged
        // index throws and ends as `unavailable`.
        const std::optional<int> staged = readNextPatch();
        if (staged && *staged >= *offered)
            co_return CodePushCheck::restartRequired;
        if ((m_boot.patchNumber && *m_boot.patchNumber >= *offered) || isRejected(*offered))
            co_return CodePushCheck::upToDate;
        co_return CodePushCheck::outdated;
    } catch (const std::exception &error) {
        logLine(QStringLiteral("check failed: ") + QString::fromStdString(error.what()));
    }
    co_return CodePushCheck::unavailable;
}

QCoro::Task<> HttpCodePushPlatform::update(QString track)
{
    if (!isAvailable())
        throw CodePushUpdateError(CodePushFailure::network, QStringLiteral("code-push is not configured"));
    // The index is fetched anew, so the decision and the pack rest on the same signed answer and
    // not on an earlier check.
    QCoro::Task<FetchedIndex> fetch = fetchIndex(track);
    const FetchedIndex fetched = co_await fetch;
    const CodePushIndex &index = fetched.index;
    if (!index.patchNumber || (m_boot.patchNumber && *m_boot.patchNumber >= *index.patchNumber)
        || isRejected(*index.patchNumber))
        throw CodePushUpdateError(CodePushFailure::noPatch, QStringLiteral("no newer patch to stage"));

    QCoro::Task<WholeResponseOutcome> get
        = getWholeResponse(m_network, packUrl(track, *index.patchNumber), {}, kPackLimit, m_clock, index.size);
    const WholeResponseOutcome outcome = co_await get;
    requireOk(outcome, QStringLiteral("pack"));
    const QByteArray &pack = outcome.response->body;
    // The pack has no signature of its own; the digest in the signed index is what ties it to the
    // key.
    if (pack.size() != index.size || Sha256::hash(pack).toHex() != index.sha256Hex)
        throw CodePushUpdateError(
            CodePushFailure::hashMismatch, QStringLiteral("pack does not match the signed index"));

    // Written beside, then moved into place: a half-written stage never boots.
    const QString incoming = path(QString::fromLatin1(kIncoming));
    const QString staged = path(QString::fromLatin1(kStaged));
    QDir(incoming).removeRecursively();
    const bool written = QDir().mkpath(incoming) && writeFile(incoming + u'/' + QLatin1String(kPack), pack)
        && writeFile(incoming + u'/' + QLatin1String(kIndex), fetched.body)
        && writeFile(incoming + u'/' + QLatin1String(kSignature), fetched.signature);
    // The conditions run in order: the old stage is removed only once all three new files are
    // written, and it must be gone before the rename. removeRecursively() also succeeds when there
    // was no old stage.
    if (!written || !QDir(staged).removeRecursively() || !QDir().rename(incoming, staged)) {
        QDir(incoming).removeRecursively();
        throw CodePushUpdateError(CodePushFailure::storage, QStringLiteral("could not stage the pack in ") + staged);
    }
    // The running process keeps the patch it booted with; the staged one takes effect at the next
    // boot().
    logLine(QStringLiteral("staged patch %1 of %2").arg(*index.patchNumber).arg(m_settings.appVersion));
}

} // namespace quorvalis
