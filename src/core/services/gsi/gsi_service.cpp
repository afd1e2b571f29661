/*
 * Locates a Dota 2 folder and keeps a config file in it that carries an auth token and a port.
 * Detection narrows step by step: Steam's own folder, the libraries it lists, the game folder
 * inside each, then fixed fallback folders, and the first one that passes isDotaInstalled wins.
 * Set-up and the check before a coach launch both ask installToken for the token and both write
 * through writeCfgAtomically, so file and token store agree as long as the store works. The launch
 * check hands out a token only after finding that same token in the file on disk. Coroutine
 * parameters are taken by value because they must outlive each suspension.
 */
#include "core/services/gsi/gsi_service.h"

#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/gsi/gsi_constants.h"
#include "core/services/gsi/steam_locations.h"
#include "core/services/process/hidden_process_task.h"
#include "core/services/storage/storage_service.h"
#include "native/file_sync.h"
#include "native/system_queries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <cstring>
#include <stdexcept>
#include <typeinfo>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcGsi, "quorvalis.gsi")

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool isDirectory(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// The file's text when it exists and is no larger than the cap.
std::optional<QString> readSmallFile(const QString &path)
{
    QFile file(path);
    // A missing, an oversized and an unreadable file all give none, so callers cannot tell these
    // cases apart.
    if (!file.exists() || file.size() > GsiConstants::kMaxConfigBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than the cap is requested because the file may grow after the size check.
    // 65536 bytes are accepted, while a 65537th byte in the buffer proves the file is too large.
    const QByteArray bytes = file.read(GsiConstants::kMaxConfigBytes + 1);
    if (bytes.size() > GsiConstants::kMaxConfigBytes)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// The native layer takes UTF-8 on Windows and the file-system bytes elsewhere.
std::string nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// The token is made on the first call and then kept for the life of the process, so repeated
// set-ups in one run write the same one. A later run makes a different token, which is why
// tokenForCfg tries this last.
QString processFallbackToken()
{
    static const QString token = generateGsiAuthToken();
    return token;
}

} // namespace

// The two functions hold a pointer to the storage rather than a copy of its values. Each call
// therefore sees the current record, and the storage must outlive the record and the service that
// keeps it.
GsiService::ConfigRecord GsiService::ConfigRecord::of(const StorageService &storage)
{
    const StorageService *store = &storage;
    return { [store] { return store->isGsiConfigured(); }, [store] { return store->gsiConfigPath(); } };
}

// Builds the look-ups that ask the real machine. Each member is a replaceable function, and the
// callers in this class test it for being empty before they use it.
GsiService::Platform GsiService::Platform::system()
{
    Platform platform;
    platform.readRegistry = [](const QString &key) -> std::optional<QString> {
        const std::optional<std::string> value = native::readRegistryString(key.toStdString(), "InstallPath");
        if (!value)
            return std::nullopt;
        return QString::fromStdString(*value);
    };
    platform.regQuery = [](const QString &key) -> QCoro::Task<std::optional<QString>> {
        // The key is a reference, so it is turned into a string here, before the first suspension.
        // After the co_await the caller's string is no longer needed.
        QCoro::Task<native::ProcessResult> run
            = runProcessPreferHiddenTask("reg", { "query", key.toStdString(), "/v", "InstallPath" }, true);
        const native::ProcessResult result = co_await run;
        // The reg command exits with a non-zero code when the key or value does not exist, so this
        // is an ordinary "not found" and not an error to report.
        if (result.exitCode != 0)
            co_return std::nullopt;
        co_return parseRegQueryInstallPath(QString::fromStdString(result.stdoutText));
    };
    // The namespace prefix is needed: without it the name would mean the data member of Platform,
    // not the free function.
    platform.linuxSteamFolders = [] { return quorvalis::linuxSteamFolders(SteamSearchRoots::fromEnvironment()); };
    platform.alternativeDotaFolders = [] { return GsiConstants::alternativeSteamPaths(); };
    return platform;
}

// The token store is kept by reference and must outlive the service; the record, the running check
// and the platform functions are moved in and owned.
GsiService::GsiService(GsiAuthTokenStore &tokens, ConfigRecord record, IsDotaRunning isDotaRunning, Platform platform)
    : m_tokens(tokens)
    , m_record(std::move(record))
    , m_isDotaRunning(std::move(isDotaRunning))
    , m_platform(std::move(platform))
{ }

QString GsiService::configFolderFor(const QString &dotaPath)
{
    return dotaPath + QStringLiteral("/game/dota/cfg/") + QLatin1String(GsiConstants::kConfigFolderName);
}

// For the game folder "D:/dota 2 beta" this gives "D:/dota 2
// beta/game/dota/cfg/gamestate_integration/gamestate_integration_quorvalis.cfg". Nothing is
// checked or created here.
QString GsiService::configFileFor(const QString &dotaPath)
{
    return configFolderFor(dotaPath) + u'/' + QLatin1String(GsiConstants::kConfigFileName);
}

// Each step that can fail leaves its text in one string, so a single exit removes the temporary
// file and throws. The real file is not touched before the final replace, so an earlier failure
// leaves the old config as it was.
void GsiService::writeCfgAtomically(const QString &file, const QString &content)
{
    const QString temporary = file + QStringLiteral(".quorvalis-tmp");
    // Whatever sits at the temporary name (a planted link included) goes:
    // the new text is only ever written into a file this call created.
    QFile::remove(temporary);
    QFile out(temporary);
    QString failure;
    // NewOnly makes the open fail if something has appeared at this name since the removal above,
    // instead of opening and overwriting it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        failure = QStringLiteral("cannot create %1: %2").arg(temporary, out.errorString());
    } else {
        const QByteArray bytes = content.toUtf8();
        // The order matters: flush moves Qt's buffered bytes to the operating system, and only
        // then can the sync push them to the disk. A short write counts as a failure too, so a
        // truncated text never replaces the config.
        if (out.write(bytes) != bytes.size() || !out.flush())
            failure = QStringLiteral("cannot write %1: %2").arg(temporary, out.errorString());
        else if (const int code = native::syncToDisk(out.handle()); code != 0)
            failure = QStringLiteral("cannot sync %1: error %2").arg(temporary).arg(code);
        // The file is closed before the replace because Windows does not, as a rule, let a file be
        // renamed while it is open like this.
        out.close();
        if (failure.isEmpty()) {
            if (const int code = native::replaceFile(nativePath(temporary), nativePath(file)); code != 0)
                failure
                    = QStringLiteral("cannot replace %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(code)));
        }
    }
    if (!failure.isEmpty()) {
        QFile::remove(temporary);
        throw std::runtime_error(failure.toStdString());
    }
}

// A stored token is reused if it is well formed; otherwise a new one is made and stored. The new
// token is returned only when the store reports success, so a caller that gets none knows there is
// no token a later run could find again.
QCoro::Task<std::optional<QString>> GsiService::installToken()
{
    if (const std::optional<QString> stored = m_tokens.read(); stored && GsiConstants::isValidAuthToken(*stored))
        co_return stored;
    const QString token = generateGsiAuthToken();
    QCoro::Task<bool> write = m_tokens.write(token);
    if (co_await write)
        co_return token;
    co_return std::nullopt;
}

// Picks the token for set-up in order of how long it will last: the stored one, then the one
// already in the config file, then the one kept for this process. Set-up can therefore go on when
// the store does not accept a write.
QCoro::Task<QString> GsiService::tokenForCfg(QString file)
{
    QCoro::Task<std::optional<QString>> install = installToken();
    if (const std::optional<QString> token = co_await install)
        co_return *token;
    if (const std::optional<QString> text = readSmallFile(file)) {
        const std::optional<QString> kept = GsiConstants::readAuthToken(*text);
        // The file's token may be empty or malformed. It has to pass the same test as a stored
        // one, because gsiConfigContentFor throws for a token that does not.
        if (kept && GsiConstants::isValidAuthToken(*kept)) {
            qCDebug(lcGsi).noquote() << "[GSI] token store unavailable; keeping the cfg token";
            co_return *kept;
        }
    }
    co_return processFallbackToken();
}

// Exceptions from the steps inside are turned into a result with success false and a message, so
// callers look at the result instead of catching. The paths in the result are set only on success.
QCoro::Task<GsiResult> GsiService::createGsiConfig(QString dotaPath)
{
    GsiResult result;
    QString error;
    try {
        qCDebug(lcGsi).noquote() << "📝 [GSI] Creating GSI config for:" << dotaPath;
        const QString folder = configFolderFor(dotaPath);
        const QString file = configFileFor(dotaPath);
        qCDebug(lcGsi).noquote() << "   Config directory:" << folder;
        qCDebug(lcGsi).noquote() << "   Config file path:" << file;
        // Only a real installation gets a folder made in it; a folder picked
        // by mistake (or a crafted path) is left untouched.
        if (!isDotaInstalled(dotaPath))
            throw std::runtime_error("the folder is not a Dota 2 installation");
        const QString cfg = dotaPath + QStringLiteral("/game/dota/cfg");
        const bool exists = isDirectory(folder);
        qCDebug(lcGsi).noquote() << "   Directory exists:" << yesNo(exists);
        // QDir::mkdir makes one level at a time, so cfg is created first if it is absent and the
        // integration folder after it. When cfg already exists the first mkdir is skipped.
        if (!exists) {
            qCDebug(lcGsi).noquote() << "   Creating directory...";
            QDir gameDota(dotaPath + QStringLiteral("/game/dota"));
            if ((!isDirectory(cfg) && !gameDota.mkdir(QStringLiteral("cfg")))
                || !QDir(cfg).mkdir(QLatin1String(GsiConstants::kConfigFolderName)))
                throw std::runtime_error("cannot create the gamestate_integration folder");
            qCDebug(lcGsi).noquote() << "   ✅ Directory created";
        }
        // Canonical paths have their links resolved, and they are empty for something that does
        // not exist, so this has to follow the creation step. If the integration folder is a link
        // to /data/x, its real parent is /data, which differs from the real cfg folder, and
        // nothing is written.
        const QString realCfg = QFileInfo(cfg).canonicalFilePath();
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        if (realCfg.isEmpty() || QFileInfo(realFolder).dir().canonicalPath() != realCfg)
            throw std::runtime_error("the gamestate_integration folder lies outside the game's cfg folder");
        qCDebug(lcGsi).noquote() << "   Writing config file...";
        // The token is chosen after the folder checks because installToken may store a new one; a
        // rejected folder thus leaves the token store unchanged.
        QCoro::Task<QString> choose = tokenForCfg(file);
        const QString token = co_await choose;
        // The whole file is replaced with freshly generated text. Of the previous content, at most
        // the token survives, by way of tokenForCfg.
        writeCfgAtomically(file, GsiConstants::gsiConfigContentFor(token, CoachPorts::current().gsi));
        qCDebug(lcGsi).noquote() << "   ✅ File written";
        // This confirms that a regular file exists at the path. The content is not read back here,
        // unlike in prepareAuthForCoachLaunch.
        const bool written = isFile(file);
        qCDebug(lcGsi).noquote() << "   Verifying file exists:" << yesNo(written);
        if (written) {
            qCDebug(lcGsi).noquote() << "✅ [GSI] Config created successfully";
            result.success = true;
            result.dotaPath = dotaPath;
            result.configPath = file;
            co_return result;
        }
        qCDebug(lcGsi).noquote() << "❌ [GSI] File verification failed";
        result.errorMessage = QStringLiteral("Failed to verify GSI configuration file creation.");
        co_return result;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    qCDebug(lcGsi).noquote() << "❌ [GSI] Error creating config:" << error;
    result.errorMessage = QStringLiteral("Error creating GSI config: ") + error;
    co_return result;
}

// A machine without the game is a normal outcome with its own message, and no config is attempted
// then.
QCoro::Task<GsiResult> GsiService::performGsiSetup()
{
    QCoro::Task<std::optional<QString>> detect = detectDotaInstallation();
    const std::optional<QString> found = co_await detect;
    if (!found) {
        GsiResult result;
        result.errorMessage = QStringLiteral("Dota 2 installation not found.");
        co_return result;
    }
    QCoro::Task<GsiResult> create = createGsiConfig(*found);
    co_return co_await create;
}

// Looks at presence alone: a file with an old token or another port still counts as configured.
// gsiConfigTargetsPort answers the question about the port.
QCoro::Task<bool> GsiService::isGsiConfigured(QString dotaPath)
{
    co_return isFile(configFileFor(dotaPath));
}

// A plain text search, with a missing or oversized file giving false. The slash after the number
// keeps a port from matching the start of a longer one: 1915 looks for "localhost:1915/", which
// does not occur in "localhost:19151/".
QCoro::Task<bool> GsiService::gsiConfigTargetsPort(QString dotaPath, int port)
{
    const std::optional<QString> text = readSmallFile(configFileFor(dotaPath));
    co_return text && text->contains(QStringLiteral("localhost:%1/").arg(port));
}

// Returns the token the config file is known to hold, rewriting the file first if it holds another
// one and the game is not running. None covers every other outcome, including failures, since no
// exception from the body leaves this method.
QCoro::Task<std::optional<QString>> GsiService::prepareAuthForCoachLaunch(int port)
{
    QString errorType;
    try {
        // An empty function counts as "not configured"; calling it would throw
        // std::bad_function_call.
        if (!m_record.isConfigured || !m_record.isConfigured())
            co_return std::nullopt;
        const std::optional<QString> path = m_record.configPath ? m_record.configPath() : std::nullopt;
        if (!path || path->isEmpty())
            co_return std::nullopt;
        const std::optional<QString> text = readSmallFile(*path);
        if (!text)
            co_return std::nullopt;
        // The store is asked only after a readable config was found, so a machine that was never
        // set up does not get a token stored by a launch.
        QCoro::Task<std::optional<QString>> install = installToken();
        const std::optional<QString> token = co_await install;
        if (!token)
            co_return std::nullopt;
        const std::optional<QString> inFile = GsiConstants::readAuthToken(*text);
        // When the file already holds the token, the call ends here without asking whether the
        // game runs and without a write.
        if (inFile && constantTimeEquals(*inFile, *token))
            co_return token;
        bool running = false;
        // Without a check function the game is taken as not running, and the rewrite goes ahead.
        if (m_isDotaRunning) {
            QCoro::Task<bool> check = m_isDotaRunning();
            running = co_await check;
        }
        // None is returned although a stored token exists, because the file still carries a
        // different one or none at all.
        if (running) {
            qCDebug(lcGsi).noquote()
                << "[GSI] cfg lacks this install token; Dota is running, so the rewrite waits for the next launch";
            co_return std::nullopt;
        }
        writeCfgAtomically(*path, GsiConstants::gsiConfigContentFor(*token, port));
        // The file is read again and its token compared, so the returned token rests on what is on
        // disk and not on the write having reported no error.
        const std::optional<QString> back = readSmallFile(*path);
        const std::optional<QString> written = back ? GsiConstants::readAuthToken(*back) : std::nullopt;
        if (written && constantTimeEquals(*written, *token)) {
            qCDebug(lcGsi).noquote() << "[GSI] cfg migrated to an authenticated GSI block";
            co_return token;
        }
        co_return std::nullopt;
    } catch (const std::exception &e) {
        // Only the exception's type name is kept for the log line below, not its message.
        errorType = QString::fromLatin1(typeid(e).name());
    } catch (...) {
        errorType = QStringLiteral("unknown");
    }
    qCDebug(lcGsi).noquote() << "[GSI] auth migration skipped:" << errorType;
    co_return std::nullopt;
}

// A folder passes when it contains game, game/dota and a game executable at one of the expected
// places. createGsiConfig relies on this test before it makes a folder or writes, and detection
// uses it to choose among candidates.
bool GsiService::isDotaInstalled(const QString &folder) const
{
    qCDebug(lcGsi).noquote() << "   🎮 [GSI] Validating Dota installation at:" << folder;
    const bool base = isDirectory(folder);
    qCDebug(lcGsi).noquote() << "      Base directory exists:" << yesNo(base);
    if (!base)
        return false;
    const bool game = isDirectory(folder + QStringLiteral("/game"));
    const bool dota = isDirectory(folder + QStringLiteral("/game/dota"));
    qCDebug(lcGsi).noquote() << "      game/ directory exists:" << yesNo(game);
    qCDebug(lcGsi).noquote() << "      game/dota/ directory exists:" << yesNo(dota);
    if (!game || !dota)
        return false;
    const QString windowsExe = folder + QStringLiteral("/game/bin/win64/dota2.exe");
#ifdef Q_OS_WIN
    const bool executable = isFile(windowsExe);
    qCDebug(lcGsi).noquote() << "      dota2 executable exists:" << yesNo(executable) << "(" + windowsExe + ")";
#else
    // The native build, or the Windows build run through Steam's compatibility layer.
    const QString linuxExe = folder + QStringLiteral("/game/bin/linuxsteamrt64/dota2");
    const bool executable = isFile(linuxExe) || isFile(windowsExe);
    qCDebug(lcGsi).noquote() << "      dota2 executable exists:" << yesNo(executable)
                             << "(" + linuxExe + " or " + windowsExe + ")";
#endif
    return executable;
}

QCoro::Task<bool> GsiService::validateDotaPath(QString folder)
{
    co_return isDotaInstalled(folder);
}

// For each key the direct read comes first and the reg command second, before the next key is
// tried. The first value found is returned as it is; it may be blank or name a folder that no
// longer exists, which findSteamInstallPath checks.
QCoro::Task<std::optional<QString>> GsiService::steamPathFromRegistry()
{
    for (const QString &key : steamRegistryKeys()) {
        // The try block sits inside the loop so that an exception for one key is logged and the
        // next key still gets its turn.
        try {
            if (m_platform.readRegistry) {
                if (std::optional<QString> value = m_platform.readRegistry(key))
                    co_return value;
            }
            if (m_platform.regQuery) {
                QCoro::Task<std::optional<QString>> query = m_platform.regQuery(key);
                if (std::optional<QString> value = co_await query)
                    co_return value;
            }
        } catch (const std::exception &e) {
            qCDebug(lcGsi).noquote() << "   Registry key " + key + ":" << e.what();
        }
    }
    co_return std::nullopt;
}

// Returns the first candidate that is an existing directory. On Windows the registry value goes
// before the fixed folders; elsewhere the platform's folder list is the whole search.
QCoro::Task<std::optional<QString>> GsiService::findSteamInstallPath()
{
#ifdef Q_OS_WIN
    qCDebug(lcGsi).noquote() << "🪟 [GSI] Finding Steam on Windows...";
    QCoro::Task<std::optional<QString>> registry = steamPathFromRegistry();
    const std::optional<QString> fromRegistry = co_await registry;
    // Trimming serves only to detect a blank value; the path itself is used with its spaces
    // unchanged.
    if (fromRegistry && !fromRegistry->trimmed().isEmpty()) {
        const bool exists = isDirectory(*fromRegistry);
        qCDebug(lcGsi).noquote() << "   Registry path: " + *fromRegistry + ", exists:" << yesNo(exists);
        if (exists)
            co_return fromRegistry;
    }
    const QStringList folders = windowsFallbackSteamFolders();
    qCDebug(lcGsi).noquote() << "🔍 [GSI] Checking" << folders.size() << "fallback Steam paths on Windows";
#else
    const QStringList folders = m_platform.linuxSteamFolders ? m_platform.linuxSteamFolders() : QStringList();
#endif
    for (const QString &folder : folders) {
        qCDebug(lcGsi).noquote() << "   Checking:" << folder;
        const bool exists = isDirectory(folder);
        qCDebug(lcGsi).noquote() << "   Exists:" << yesNo(exists);
        if (exists)
            co_return folder;
    }
    co_return std::nullopt;
}

// A missing or unreadable library list gives an empty result instead of an error, so the search
// continues with Steam's own folder. Entries whose folder is absent, such as a library on a
// disconnected drive, are dropped.
QStringList GsiService::parseLibraryFolders(const QString &steamPath) const
{
    qCDebug(lcGsi).noquote() << "📖 [GSI] Parsing libraryfolders.vdf...";
    const QString path = steamPath + QStringLiteral("/steamapps/libraryfolders.vdf");
    const bool exists = isFile(path);
    qCDebug(lcGsi).noquote() << "   VDF file path:" << path;
    qCDebug(lcGsi).noquote() << "   VDF file exists:" << yesNo(exists);
    if (!exists) {
        qCDebug(lcGsi).noquote() << "   ⚠️ VDF file not found, skipping";
        return {};
    }
    const LibraryFoldersScan scan = readLibraryFolders(path);
    if (scan.error) {
        qCDebug(lcGsi).noquote() << "   ❌ Error parsing VDF:" << *scan.error;
        return {};
    }
    qCDebug(lcGsi).noquote() << "   Found" << scan.paths.size() << "path entries in VDF";
    QStringList kept;
    for (const QString &folder : scan.paths) {
        qCDebug(lcGsi).noquote() << "   Processed path:" << folder;
        const bool there = isDirectory(folder);
        qCDebug(lcGsi).noquote() << "   Path exists:" << yesNo(there);
        if (there)
            kept << folder;
    }
    return kept;
}

QCoro::Task<QStringList> GsiService::findSteamLibraries()
{
    qCDebug(lcGsi).noquote() << "📂 [GSI] Finding Steam libraries...";
    QCoro::Task<std::optional<QString>> find = findSteamInstallPath();
    const std::optional<QString> steam = co_await find;
    qCDebug(lcGsi).noquote() << "🏠 [GSI] Primary Steam path:" << steam.value_or(QStringLiteral("NOT FOUND"));
    if (!steam)
        co_return QStringList();
    // Duplicates are not removed. If the list also names Steam's own folder, that folder is
    // examined twice with the same result.
    QStringList libraries { *steam };
    const QStringList extra = parseLibraryFolders(*steam);
    qCDebug(lcGsi).noquote() << "📖 [GSI] Found" << extra.size() << "additional libraries from VDF";
    libraries << extra;
    co_return libraries;
}

// Libraries are searched in order before the fallbacks, and the first valid game folder ends the
// search. Without Steam the library list is empty and the fallbacks are still tried.
QCoro::Task<std::optional<QString>> GsiService::detectDotaInstallation()
{
    qCDebug(lcGsi).noquote() << "🔍 [GSI] Starting Dota 2 detection...";
    QCoro::Task<QStringList> find = findSteamLibraries();
    const QStringList libraries = co_await find;
    qCDebug(lcGsi).noquote() << "📚 [GSI] Found" << libraries.size() << "Steam libraries:" << libraries;
    for (const QString &library : libraries) {
        // Steam installs the game under this folder name. The library "/mnt/games" thus gives the
        // candidate "/mnt/games/steamapps/common/dota 2 beta".
        const QString candidate = library + QStringLiteral("/steamapps/common/dota 2 beta");
        qCDebug(lcGsi).noquote() << "🔎 [GSI] Checking path:" << candidate;
        if (isDotaInstalled(candidate)) {
            qCDebug(lcGsi).noquote() << "✅ [GSI] Dota 2 found at:" << candidate;
            co_return candidate;
        }
    }
    // These entries are complete game folders, so no steamapps part is appended to them.
    const QStringList fallbacks
        = m_platform.alternativeDotaFolders ? m_platform.alternativeDotaFolders() : QStringList();
    qCDebug(lcGsi).noquote() << "🔄 [GSI] Checking" << fallbacks.size() << "fallback paths...";
    for (const QString &path : fallbacks) {
        qCDebug(lcGsi).noquote() << "🔎 [GSI] Checking fallback path:" << path;
        if (isDotaInstalled(path)) {
            qCDebug(lcGsi).noquote() << "✅ [GSI] Dota 2 found at fallback:" << path;
            co_return path;
        }
    }
    qCDebug(lcGsi).noquote() << "❌ [GSI] Dota 2 not found in any location";
    co_return std::nullopt;
}

} // namespace quorvalis
