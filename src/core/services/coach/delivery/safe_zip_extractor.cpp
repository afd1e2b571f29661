/*
 * Unpacks an archive by collecting facts about its entries, judging names and targets, and writing
 * only once both passes have succeeded. The job is blocking and reports refusal by throwing; one
 * coroutine runs it on a pool thread, and a second wraps that one to report path, link and limit
 * refusals before rethrowing them. Sizes are enforced twice, first as declared totals and then as
 * bytes really produced. The staging path must be in canonical form before names are joined to it,
 * because containment is decided by comparing text prefixes.
 */
#include "core/services/coach/delivery/safe_zip_extractor.h"

#include "core/services/coach/delivery/zip_directory_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <zip.h>

#include <memory>
#include <variant>

namespace quorvalis {

namespace {

// One mebibyte, 1,048,576 bytes, is the most one read returns, and so the most that is expanded
// before the size checks run again.
constexpr qint64 kWriteBuffer = 1 << 20;
constexpr auto kWorkerName = "coach-zip-extract";

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString canonicalText(const QString &path)
{
    // Works on text alone: a relative path is taken from the current directory and "." and ".."
    // are folded, without resolving links. With current directory /w, "a/../b" gives /w/b.
    QString canonical = QDir::cleanPath(QDir::current().absoluteFilePath(path));
#ifdef Q_OS_WIN
    // Lower case and one kind of separator let a plain prefix comparison stand in for Windows path
    // rules, where C:/Stage and c:\stage are the same folder.
    canonical = QDir::toNativeSeparators(canonical).toLower();
#endif
    return canonical;
}

struct ZipCloser
{
    // Discarding closes the handle without writing anything back to the archive, which suits a
    // read-only job.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The first pass fills everything but the path, which stays empty until the name has been
// accepted. A folder keeps a declared size of 0.
struct EntryFacts
{
    zip_uint64_t index = 0;
    QString name; // "/" separators
    bool isFolder = false;
    qint64 declaredSize = 0;
    quint32 mode = 0;
    QString path; // where it goes
};

QString lastPart(const QString &name)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole name comes back;
    // "bin/tool" gives "tool".
    return name.mid(name.lastIndexOf(u'/') + 1);
}

void restoreExecutableBits(const QString &path, quint32 mode)
{
#ifdef Q_OS_UNIX
    // The top four bits of a Unix mode hold the file type: 0x8000 is a regular file and 0 means
    // none was recorded. Other types, and modes with no execute bit, leave the file with the
    // permissions it was created with.
    const quint32 type = mode & 0xF000;
    if ((type != 0 && type != 0x8000) || (mode & 0111) == 0)
        return;
    // The owner gets read, write and execute whatever the mode says; group and others get only
    // their stored read and execute bits. Mode 0775 thus ends as 0755, and set-user-id bits are
    // dropped.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (mode & 0040)
        permissions |= QFile::ReadGroup;
    if (mode & 0010)
        permissions |= QFile::ExeGroup;
    if (mode & 0004)
        permissions |= QFile::ReadOther;
    if (mode & 0001)
        permissions |= QFile::ExeOther;
    QFile::setPermissions(path, permissions);
#else
    Q_UNUSED(path);
    Q_UNUSED(mode);
#endif
}

// One file entry into its output, counted per block before the block is
// written: past its declared size or past the archive budget, nothing more
// reaches the disk.
qint64 writeEntry(zip_t *archive, const EntryFacts &entry, qint64 budgetLeft)
{
    QFile output(entry.path);
    // Tested before opening, since opening with Truncate would follow the link and empty its
    // target.
    if (QFileInfo(entry.path).isSymLink())
        throw ZipExtractError(QStringLiteral("refusing to write through a link: %1").arg(entry.path));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZipExtractError(QStringLiteral("cannot create %1: %2").arg(entry.path, output.errorString()));
    // The third argument, 0, asks for expanded data. The reader is released on each exit, the
    // throwing ones included; a partly written output is left for the worker to delete with the
    // folder.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        throw ZipExtractError(QString::fromUtf8(zip_strerror(archive)));
    QByteArray block(kWriteBuffer, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), block.data(), zip_uint64_t(block.size()));
        if (got < 0)
            throw ZipExtractError(QString::fromUtf8(zip_file_strerror(file.get())));
        // Zero marks the end of the data, so a short read is simply followed by another. An entry
        // of 1,500,000 bytes read in full blocks gives 1,048,576, then 451,424, then 0.
        if (got == 0)
            break;
        written += got;
        if (written > entry.declaredSize)
            throw ZipLimitException(
                QStringLiteral("entry %1 expands past its declared %2 bytes").arg(entry.name).arg(entry.declaredSize));
        // The budget is what earlier entries left over. With a limit of 100 and 70 already
        // written, this entry may reach 30 bytes, and a block that takes it to 31 is refused
        // unwritten.
        if (written > budgetLeft)
            throw ZipLimitException(QStringLiteral("archive expands past its size limit"));
        if (output.write(block.constData(), got) != got)
            throw ZipExtractError(QStringLiteral("cannot write %1: %2").arg(entry.path, output.errorString()));
    }
    // A stream that ends early would leave a cut-short file in a tree reported complete.
    if (written != entry.declaredSize)
        throw ZipExtractError(QStringLiteral("entry %1 ends after %2 of its declared %3 bytes")
                                  .arg(entry.name)
                                  .arg(written)
                                  .arg(entry.declaredSize));
    // QFile buffers writes and close() returns no result, so flushing first is what turns a full
    // disk at the last bytes into an error.
    if (!output.flush())
        throw ZipExtractError(QStringLiteral("cannot write %1: %2").arg(entry.path, output.errorString()));
    output.close();
    restoreExecutableBits(entry.path, entry.mode);
    return written;
}

// What crosses back from the worker: the result or the error, kind and
// fields intact.
using WorkerOutcome = std::variant<ZipExtractResult, ZipSlipException, ZipLimitException, ZipExtractError>;

void removeQuietly(const QString &path)
{
    QFile::remove(path);
}

} // namespace

// The text is built from the member, not from the parameter that has been moved from. This relies
// on m_message being declared before m_text, as members are initialised in declaration order.
// Keeping the text in the object gives what() a pointer that lives as long as the exception.
ZipSlipException::ZipSlipException(QString message, QString entryName, bool isSymlink)
    : m_message(std::move(message)), m_entryName(std::move(entryName)), m_isSymlink(isSymlink), m_text(utf8(toString()))
{ }

ZipLimitException::ZipLimitException(QString message) : m_message(std::move(message)), m_text(utf8(toString()))
{ }

ZipExtractError::ZipExtractError(QString message) : m_message(std::move(message)), m_text(utf8(m_message))
{ }

// Returns either a path or a reason, never both. The destination must come from canonicalText,
// otherwise the comparison below would set two different spellings against each other.
SafeZipEntry safeJoinUnderDest(const QString &canonicalDest, const QString &entryName)
{
    if (entryName.isEmpty() || entryName == u"/" || entryName == u"./")
        return { std::nullopt, QStringLiteral("empty or root entry name") };
    static const QRegularExpression driveLetter(QStringLiteral("^[a-zA-Z]:"));
    // Drive letters are refused on every system, "C:x" without a slash included. The extraction
    // job has already turned backslashes into slashes, so there a network path is caught by its
    // leading slash.
    if (entryName.startsWith(u'/') || driveLetter.match(entryName).hasMatch() || entryName.startsWith(u"\\\\"))
        return { std::nullopt, QStringLiteral("absolute path entry: %1").arg(entryName) };
    const QString joined = QDir::cleanPath(canonicalDest + u'/' + entryName);
    const QString canonical = canonicalText(joined);
    // The separator at the end keeps siblings out: for /s/stage, the entry "../stage2/x" becomes
    // /s/stage2/x, which starts with /s/stage but not with /s/stage/. A root that already ends in
    // a separator must not get a second one, or nothing would match.
    const QString prefix = canonicalDest.endsWith(QDir::separator()) || canonicalDest.endsWith(u'/')
        ? canonicalDest
        : canonicalDest + QDir::separator();
    if (canonical != canonicalDest && !canonical.startsWith(prefix))
        return { std::nullopt, QStringLiteral("entry escapes staging dir: %1 \u2192 %2").arg(entryName, canonical) };
    // The joined form is returned because the canonical one is lower-cased on Windows, which would
    // lose the letter case of the entry's name.
    return { joined, std::nullopt };
}

QString canonicalStagingDir(const QString &dir)
{
    QDir().mkpath(dir);
    return canonicalText(dir);
}

// Judges each path part separately, since a reserved name is a problem in a folder as well as in a
// file. It runs on every system, so an archive gets the same verdict everywhere.
std::optional<QString> windowsNameProblem(const QString &entryName)
{
    static const QRegularExpression device(
        QStringLiteral(
            "^(con|prn|aux|nul|conin\\$|conout\\$|com[0-9\u00b9\u00b2\u00b3]|lpt[0-9\u00b9\u00b2\u00b3])(\\..*)?\\z"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &part : entryName.split(u'/', Qt::SkipEmptyParts)) {
        // These two end in a dot and would fail the next test; where they lead is for
        // safeJoinUnderDest to decide.
        if (part == u"." || part == u"..")
            continue;
        if (part.endsWith(u'.') || part.endsWith(u' '))
            return QStringLiteral("entry name ends a part with a dot or blank: %1").arg(entryName);
        for (const QChar c : part) {
            if (c.unicode() < 0x20 || QStringView(u":<>\"|?*").contains(c))
                return QStringLiteral("entry name holds a character Windows reserves: %1").arg(entryName);
        }
        // A device name counts with an extension too, so "aux.h" is refused while "console.txt"
        // passes, as only a dot or the end may follow the name. Testing the text before the first
        // blank also catches "con .txt", which the pattern does not match as a whole.
        if (device.match(part.section(u' ', 0, 0)).hasMatch() || device.match(part).hasMatch())
            return QStringLiteral("entry name is a Windows device name: %1").arg(entryName);
    }
    return std::nullopt;
}

ZipExtractResult runZipExtractJob(const QString &archivePath, const QString &canonicalDest,
    const QString &executableName, const ZipExtractLimits &limits)
{
    int openError = 0;
    // The zip library takes UTF-8 file names on every system.
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(archivePath.toUtf8().constData(), ZIP_RDONLY, &openError));
    if (!archive) {
        // With no archive handle to ask, the message is made from the error code. It must be
        // copied into the QString before zip_error_fini, which may free the text.
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ZipExtractError(message);
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count <= 0)
        throw ZipExtractError(QStringLiteral("not a ZIP archive, or an empty one"));
    // Checked before the directory is parsed and memory is reserved for the entries. With the
    // default limit 50,000 entries pass and 50,001 do not.
    if (count > limits.entryLimit)
        throw ZipLimitException(QStringLiteral("archive has %1 entries, limit %2").arg(count).arg(limits.entryLimit));

    QFile layoutFile(archivePath);
    if (!layoutFile.open(QIODevice::ReadOnly))
        throw ZipExtractError(QStringLiteral("cannot read %1: %2").arg(archivePath, layoutFile.errorString()));
    // The loop below indexes these records by entry number, so the result has to hold one record
    // for each of the entries counted, in the library's order.
    const std::vector<ZipCentralRecord> records = readConsistentZipDirectory(layoutFile, zip_uint64_t(count));
    layoutFile.close();

    // Every fact is read and every name judged before the first byte is written.
    QList<EntryFacts> entries;
    entries.reserve(count);
    qint64 declaredTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const ZipCentralRecord &record = records[size_t(i)];
        zip_stat_t raw;
        zip_stat_init(&raw);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW, &raw) != 0 || !(raw.valid & ZIP_STAT_NAME))
            throw ZipExtractError(QString::fromUtf8(zip_strerror(archive.get())));
        // What is written comes from the zip library; it must have read the directory that was checked.
        if (QByteArray(raw.name) != record.name || !(raw.valid & ZIP_STAT_SIZE) || raw.size != record.size
            || !(raw.valid & ZIP_STAT_COMP_SIZE) || raw.comp_size != record.compressedSize
            || !(raw.valid & ZIP_STAT_CRC) || raw.crc != record.crc || !(raw.valid & ZIP_STAT_COMP_METHOD)
            || raw.comp_method != record.method)
            throw ZipExtractError(QStringLiteral("the zip reader and the directory check disagree on entry %1").arg(i));
        // The second query returns the name converted to UTF-8, while the raw one above kept the
        // stored bytes for comparison. A lone byte 0x82 from code page 437 becomes "é" here.
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            throw ZipExtractError(QString::fromUtf8(zip_strerror(archive.get())));
        EntryFacts entry;
        entry.index = zip_uint64_t(i);
        const QString rawName = QString::fromUtf8(stat.name);
        entry.isFolder = rawName.endsWith(u'/') || rawName.endsWith(u'\\');
        // Backslashes become slashes before any name is judged, so "..\x" is treated exactly like
        // "../x" on systems where a backslash is an ordinary character.
        entry.name = QString(rawName).replace(u'\\', u'/');
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // The upper half of the attributes carries the Unix mode: 0x81ED0000 gives 0x81ED, a
        // regular file with mode 0755. If the call fails the mode stays 0, which later means a
        // plain file with no execute bits.
        if (zip_file_get_external_attributes(archive.get(), entry.index, 0, &opsys, &attributes) == 0)
            entry.mode = attributes >> 16;
        if (!entry.isFolder) {
            // Compared with what is left, never added first: a zip64 size near
            // 2^64 would wrap the running total.
            if (record.size > quint64(limits.sizeLimit - declaredTotal))
                throw ZipLimitException(
                    QStringLiteral("archive declares more than %1 expanded bytes").arg(limits.sizeLimit));
            // The cast cannot overflow, as the size was just found to fit in what remains. The
            // same check keeps the total at or below the limit, so the next subtraction does not
            // go negative: with limit 100 and total 70, a size of 30 passes and 31 is refused.
            entry.declaredSize = qint64(record.size);
            declaredTotal += entry.declaredSize;
        }
        entries.append(entry);
    }

    QSet<QString> fileTargets;
    QList<EntryFacts> toWrite;
    for (EntryFacts &entry : entries) {
        // Entries that name the root itself have nothing to create, and safeJoinUnderDest would
        // refuse the whole archive over them, so they are passed over first.
        if (entry.name.isEmpty() || entry.name == u"/" || entry.name == u"./")
            continue;
        // 0xA000 is the Unix type of a symbolic link. Testing it before the path means a link is
        // reported as a link even when its name would also escape.
        if ((entry.mode & 0xF000) == 0xA000)
            throw ZipSlipException(QStringLiteral("symlink entry not allowed: %1").arg(entry.name), entry.name, true);
        const SafeZipEntry safe = safeJoinUnderDest(canonicalDest, entry.name);
        if (safe.reason)
            throw ZipSlipException(*safe.reason, entry.name, false);
        if (const auto problem = windowsNameProblem(entry.name))
            throw ZipSlipException(*problem, entry.name, false);
        entry.path = *safe.path;
        if (!entry.isFolder) {
            // Keyed by the cleaned path, so "a/./X" and "a/x" collide as well. Folders are left
            // out, because naming one twice does no harm to its contents.
            const QString key = entry.path.toLower();
            if (fileTargets.contains(key))
                throw ZipSlipException(
                    QStringLiteral("duplicate entry name (ignoring case): %1").arg(entry.name), entry.name, false);
            fileTargets.insert(key);
        }
        toWrite.append(entry);
    }

    ZipExtractResult result;
    qint64 writtenTotal = 0;
    const QString wanted = executableName.toLower();
    for (const EntryFacts &entry : toWrite) {
        if (entry.isFolder) {
            if (!QDir().mkpath(entry.path))
                throw ZipExtractError(QStringLiteral("cannot create folder %1").arg(entry.path));
            continue;
        }
        // Archives need not list their folders, so each file makes its own parents; mkpath also
        // succeeds when they exist.
        if (!QDir().mkpath(QFileInfo(entry.path).path()))
            throw ZipExtractError(QStringLiteral("cannot create folder for %1").arg(entry.path));
        writtenTotal += writeEntry(archive.get(), entry, limits.sizeLimit - writtenTotal);
        // The executable may sit at any depth and is matched without regard to case. A later match
        // replaces an earlier one, and no match leaves the path empty instead of failing.
        if (lastPart(entry.name).toLower() == wanted)
            result.exePath = entry.path;
    }
    return result;
}

QCoro::Task<ZipExtractResult> extractZipInIsolate(QString stagingDir, QString archivePath, ZipExtractLimits limits)
{
    // Everything that touches the disk runs on the worker, the deletions of a
    // leftover folder and of the consumed archive included: unlinking a
    // 200 MB file alone can hold a thread for tens of milliseconds.
    QFuture<WorkerOutcome> worker = QtConcurrent::run([stagingDir, archivePath, limits]() -> WorkerOutcome {
        // Pool threads are reused, so the name is borrowed for this job and put back at the end.
        QThread *thread = QThread::currentThread();
        const QString previousName = thread->objectName();
        thread->setObjectName(QString::fromLatin1(kWorkerName));
        WorkerOutcome result = ZipExtractResult {};
        try {
            // Leftovers must go before the folder is made anew, or files from an earlier run would
            // mix with this archive's.
            if (QFileInfo::exists(stagingDir) && !QDir(stagingDir).removeRecursively())
                throw ZipExtractError(QStringLiteral("cannot delete the old staging folder %1").arg(stagingDir));
            const QString canonical = canonicalStagingDir(stagingDir);
            result = runZipExtractJob(archivePath, canonical, QString::fromLatin1(kCoachExecutableName), limits);
        } catch (const ZipSlipException &e) {
            // Errors travel as values because QFuture would deliver exceptions not derived from
            // QException as QUnhandledException, losing their kind. The std::exception handler has
            // to stay last, since it would match the others too.
            result = e;
        } catch (const ZipLimitException &e) {
            result = e;
        } catch (const ZipExtractError &e) {
            result = e;
        } catch (const std::exception &e) {
            result = ZipExtractError(QString::fromUtf8(e.what()));
        }
        // By now the job has returned and closed its handles on the archive, which Windows
        // requires before a file can be deleted.
        removeQuietly(archivePath);
        if (!std::holds_alternative<ZipExtractResult>(result))
            QDir(stagingDir).removeRecursively();
        thread->setObjectName(previousName);
        return result;
    });
    // Named, not a temporary of the co_await expression (GCC 12 may destroy those twice).
    const WorkerOutcome outcome = co_await worker;
    if (auto *result = std::get_if<ZipExtractResult>(&outcome))
        co_return *result;
    if (auto *slip = std::get_if<ZipSlipException>(&outcome))
        throw *slip;
    if (auto *limit = std::get_if<ZipLimitException>(&outcome))
        throw *limit;
    throw std::get<ZipExtractError>(outcome);
}

// ZipExtractError has no handler here, so it reaches the caller unreported. The reporter may be
// null; the refusal is thrown all the same.
QCoro::Task<std::optional<QString>> extractZipToDir(
    QString stagingDir, QString archivePath, DeliveryReporter *reporter, QString sentryTag, ZipExtractLimits limits)
{
    std::optional<ZipSlipException> slip;
    std::optional<ZipLimitException> limit;
    try {
        auto extraction = extractZipInIsolate(stagingDir, archivePath, limits);
        const ZipExtractResult result = co_await extraction;
        co_return result.exePath;
    } catch (const ZipSlipException &e) {
        slip = e;
    } catch (const ZipLimitException &e) {
        limit = e;
    }
    if (slip) {
        if (reporter) {
            reporter->captureMessage(slip->isSymlink()
                    ? QStringLiteral("Coach bundle contains symlink entry — rejected")
                    : QStringLiteral("Coach bundle Zip-Slip attempt — rejected"),
                ReportLevel::warning, {},
                { { sentryTag,
                    slip->isSymlink() ? QStringLiteral("zip_symlink_rejected")
                                      : QStringLiteral("zip_slip_rejected") } },
                { { QStringLiteral("entry_name"), slip->entryName() }, { QStringLiteral("reason"), slip->message() } });
        }
        throw *slip;
    }
    // Success has returned and a path refusal has thrown, so reaching this point means the limit
    // is set.
    if (reporter) {
        reporter->captureMessage(QStringLiteral("Coach bundle exceeds extraction limits — rejected"),
            ReportLevel::warning, {}, { { sentryTag, QStringLiteral("zip_limit_rejected") } },
            { { QStringLiteral("reason"), limit->message() } });
    }
    throw *limit;
}

} // namespace quorvalis
