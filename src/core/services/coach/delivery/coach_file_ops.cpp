/*
 * Carries out the renames, deletes and existence checks of a bundle swap on the real disk, and
 * reads files the coach may have written. SystemFileOps calls std::filesystem with error codes,
 * and raise turns a failed rename or delete into a FileSystemError whose transient flag decides
 * whether the swap tries again. The checks and reads do not throw such errors: they answer with a
 * bool or an empty optional.
 */
#include "core/services/coach/delivery/coach_file_ops.h"

#include "native/untrusted_file.h"
#include "native/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quorvalis {

namespace {

// Not QFile::encodeName: on Windows that is the ANSI code page, in which a
// profile folder such as "C:\Users\Zoë Ωμέγα" has no name.
std::filesystem::path fsPath(const QString &path)
{
    return native::pathFromUtf8(path.toStdString());
}

// Kind and transient are set separately: the kind is for the message, the flag for the retry. On
// Windows code 32 is retried although its kind stays generic, while 80 is "already exists" but is
// not retried. A missing path is not retried on either platform.
[[noreturn]] void raise(const std::error_code &code, const QString &path)
{
    using Kind = FileSystemError::Kind;
    const int value = code.value();
    Kind kind = Kind::generic;
    bool transient = false;
#ifdef Q_OS_WIN
    if (value == 5)
        kind = Kind::accessDenied;
    else if (value == 183 || value == 80)
        kind = Kind::alreadyExists;
    else if (value == 2 || value == 3)
        kind = Kind::notFound;
    transient = value == 5 || value == 32 || value == 183;
#else
    if (value == EACCES || value == EPERM)
        kind = Kind::accessDenied;
    else if (value == EEXIST || value == ENOTEMPTY)
        kind = Kind::alreadyExists;
    else if (value == ENOENT)
        kind = Kind::notFound;
    // The POSIX counterparts of "denied", "in use" and "already exists".
    transient = value == EACCES || value == EBUSY || value == ETXTBSY || value == EEXIST || value == ENOTEMPTY;
#endif
    throw FileSystemError(kind, value, QString::fromStdString(code.message()), path, transient);
}

std::optional<QByteArray> readWith(
    const QString &path, qint64 maxBytes, native::UntrustedFileSpan span, QString *problem)
{
    try {
        // A negative limit is raised to 0 first; converted to unsigned, -1 would become a limit of
        // about 1.8e19 bytes.
        const native::UntrustedFileRead read
            = native::readUntrustedFile(path.toStdString(), std::uint64_t(std::max<qint64>(maxBytes, 0)), span);
        if (read.ok())
            return QByteArray(read.bytes.data(), qsizetype(read.bytes.size()));
        if (problem)
            *problem = QString::fromStdString(native::untrustedFileProblem(read));
    } catch (...) {
        if (problem)
            *problem = QStringLiteral("out of memory");
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> readCoachWritableFile(const QString &path, qint64 maxBytes, QString *problem)
{
    return readWith(path, maxBytes, native::UntrustedFileSpan::whole, problem);
}

// Differs from the whole-file read in the span it passes on, and gives no reason for a failure.
std::optional<QByteArray> readCoachWritableFileTail(const QString &path, qint64 maxBytes)
{
    return readWith(path, maxBytes, native::UntrustedFileSpan::tail, nullptr);
}

// m_text is built from the members because the parameters have been moved from by then. Members
// are initialised in declaration order, so the class must declare m_message and m_path before
// m_text.
FileSystemError::FileSystemError(Kind kind, std::optional<int> osCode, QString message, QString path, bool transient)
    : m_kind(kind)
    , m_osCode(osCode)
    , m_message(std::move(message))
    , m_path(std::move(path))
    , m_transient(transient)
    , m_text((m_message + QStringLiteral(", path = '") + m_path + u'\'').toStdString())
{ }

QString FileSystemError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::accessDenied:
        return QStringLiteral("access denied");
    case Kind::alreadyExists:
        return QStringLiteral("already exists");
    case Kind::notFound:
        return QStringLiteral("not found");
    case Kind::generic:
        break;
    }
    return QStringLiteral("generic");
}

CoachFileOps &CoachFileOps::system()
{
    // Created at the first call and kept until the program ends, so the reference can serve as a
    // default argument of coroutines that suspend.
    static SystemFileOps ops;
    return ops;
}

bool SystemFileOps::exists(const QString &path) const
{
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing and as being in the way of a rename.
    return std::filesystem::exists(std::filesystem::symlink_status(fsPath(path), error));
}

bool SystemFileOps::isEmptyDir(const QString &path) const
{
    std::error_code error;
    std::filesystem::directory_iterator it(fsPath(path), error);
    // A folder that cannot be opened counts as empty, which makes the swap refuse it as staging.
    return error || it == std::filesystem::directory_iterator();
}

void SystemFileOps::rename(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    // The error carries the source path even if the target caused it.
    if (error)
        raise(error, from);
}

void SystemFileOps::removeRecursively(const QString &path)
{
    std::error_code error;
    // A missing path is no error. On failure part of the tree may already be gone, so a repeated
    // call goes on with what is left.
    std::filesystem::remove_all(fsPath(path), error);
    if (error)
        raise(error, path);
}

} // namespace quorvalis
