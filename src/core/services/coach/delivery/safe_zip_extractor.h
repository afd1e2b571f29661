#pragma once

// Unpacks a coach bundle archive into a fresh staging folder on a one-shot
// worker. Refused before anything is written: an empty or non-zip archive,
// too many entries or declared bytes, any entry whose path would land outside
// the folder, symbolic links, names Windows cannot hold safely (device names,
// trailing dots or blanks, ":" and the other reserved characters) and two
// file entries that name the same file when letter case is ignored, and any
// archive whose local headers or data descriptors disagree with its central
// directory or that holds bytes no entry accounts for. While writing, every
// block is counted against the entry's declared size and the archive budget
// before it reaches the disk, and an entry must end at exactly its declared
// size. A refused archive leaves no staging folder behind; the archive file
// is consumed in every case.

#include "core/services/coach/delivery/delivery_reporter.h"

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <optional>
#include <string>

namespace quorvalis {

class ZipSlipException : public std::exception
{
public:
    ZipSlipException(QString message, QString entryName, bool isSymlink);
    const char *what() const noexcept override { return m_text.c_str(); }
    QString toString() const { return QStringLiteral("ZipSlipException: ") + m_message; }

    QString message() const { return m_message; }
    QString entryName() const { return m_entryName; }
    bool isSymlink() const { return m_isSymlink; }

private:
    QString m_message;
    QString m_entryName;
    bool m_isSymlink;
    std::string m_text;
};

class ZipLimitException : public std::exception
{
public:
    explicit ZipLimitException(QString message);
    const char *what() const noexcept override { return m_text.c_str(); }
    QString toString() const { return QStringLiteral("ZipLimitException: ") + m_message; }
    QString message() const { return m_message; }

private:
    QString m_message;
    std::string m_text;
};

// Not a zip, an empty one, or a file-system error while writing.
class ZipExtractError : public std::exception
{
public:
    explicit ZipExtractError(QString message);
    const char *what() const noexcept override { return m_text.c_str(); }
    QString message() const { return m_message; }

private:
    QString m_message;
    std::string m_text;
};

struct ZipExtractLimits
{
    qint64 sizeLimit = 4'294'967'296; // 4 GiB, declared and written
    qint64 entryLimit = 50'000;
};

struct ZipExtractResult
{
    std::optional<QString> exePath;
};

struct SafeZipEntry
{
    std::optional<QString> path;
    std::optional<QString> reason;
};

inline constexpr auto kCoachExecutableName = "Quorvalis Coach.exe";

SafeZipEntry safeJoinUnderDest(const QString &canonicalDest, const QString &entryName);
// The canonical path of `dir`, created with its ancestors when missing.
QString canonicalStagingDir(const QString &dir);
// Why Windows could not hold `entryName` safely, or none.
std::optional<QString> windowsNameProblem(const QString &entryName);

// The worker's job, run with blocking file calls; throws the kinds above.
ZipExtractResult runZipExtractJob(const QString &archivePath, const QString &canonicalDest,
    const QString &executableName, const ZipExtractLimits &limits);

QCoro::Task<ZipExtractResult> extractZipInIsolate(
    QString stagingDir, QString archivePath, ZipExtractLimits limits = {});

// As extractZipInIsolate, giving the executable path; path, link and limit
// refusals are reported at warning level under the tag `sentryTag` first.
QCoro::Task<std::optional<QString>> extractZipToDir(QString stagingDir, QString archivePath, DeliveryReporter *reporter,
    QString sentryTag = QStringLiteral("coach_updater"), ZipExtractLimits limits = {});

} // namespace quorvalis
