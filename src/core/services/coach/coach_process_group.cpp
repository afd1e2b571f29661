/*
 * Keeps the identity of the coach's process group in a small JSON file and ends a group that was
 * left running. write and read wrap encode and decode in POSIX file calls that do not follow a
 * link at the record's name; on Windows write returns false and read returns nothing.
 * endLeftoverCoachGroup lets the native layer compare and kill the group, then polls until it is
 * empty or the time limit passes.
 */
#include "core/services/coach/coach_process_group.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#endif

namespace quorvalis {

namespace {

// JSON numbers are read as doubles, and above this value neighbouring integers become
// indistinguishable, so an identity could no longer be compared exactly.
constexpr double kMaxExactInteger = 9007199254740992.0; // 2^53

// Rejects strings, fractions such as 12.5 and values outside the range. The range test comes
// before the cast because converting a double that does not fit into qint64 is undefined.
std::optional<qint64> wholeNumber(const QJsonValue &value, double minimum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < minimum || number > kMaxExactInteger || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

#if !defined(_WIN32)
// One write call may store fewer bytes than asked, so the rest is retried from `done`. A signal
// interruption is repeated, while a return of 0 counts as failure so that the loop cannot spin
// forever.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
#endif

} // namespace

QByteArray CoachProcessGroupRecord::encode(const native::ProcessGroupIdentity &group)
{
    const QJsonObject object { { QStringLiteral("pgid"), qint64(group.groupId) },
        { QStringLiteral("start_time"), qint64(group.startTime) },
        { QStringLiteral("boot_id"), QString::fromStdString(group.bootId) },
        { QStringLiteral("session_id"), qint64(group.sessionId) },
        { QStringLiteral("executable"), QString::fromStdString(group.executable) } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<native::ProcessGroupIdentity> CoachProcessGroupRecord::decode(const QByteArray &bytes)
{
    // Oversized input is refused before the parser sees it; read relies on this for a file that
    // grew after its size was taken.
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The minimum of 2 matters because the group id is meant for signalling: in POSIX kill calls 0
    // addresses the caller's own group and -1 every process it may signal.
    const std::optional<qint64> group = wholeNumber(object.value(QStringLiteral("pgid")), 2);
    const std::optional<qint64> start = wholeNumber(object.value(QStringLiteral("start_time")), 0);
    const std::optional<qint64> session = wholeNumber(object.value(QStringLiteral("session_id")), 0);
    const QJsonValue boot = object.value(QStringLiteral("boot_id"));
    const QJsonValue executable = object.value(QStringLiteral("executable"));
    // The upper bound keeps the id within a signed 32-bit process id. One missing or malformed
    // field rejects the whole record, as a partial identity could not be matched reliably.
    if (!group || *group > 0x7FFFFFFF || !start || !session || !boot.isString() || boot.toString().isEmpty()
        || !executable.isString() || executable.toString().isEmpty())
        return std::nullopt;
    native::ProcessGroupIdentity identity;
    identity.groupId = *group;
    identity.startTime = std::uint64_t(*start);
    identity.bootId = boot.toString().toStdString();
    identity.sessionId = *session;
    identity.executable = executable.toString().toStdString();
    return identity;
}

bool CoachProcessGroupRecord::write(const native::ProcessGroupIdentity &group) const
{
#if defined(_WIN32)
    Q_UNUSED(group);
    return false;
#else
    // Created afresh beside the record and renamed over it: nothing planted
    // at either name (a link, a pipe) is followed or written through.
    static std::atomic<int> counter { 0 };
    const QByteArray target = QFile::encodeName(m_path);
    // Process id and counter keep the names of concurrent writers apart, for example ".tmp-4120-0"
    // and then ".tmp-4120-1".
    const QByteArray temporary
        = target + ".tmp-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(counter.fetch_add(1));
    ::unlink(temporary.constData());
    const int fd
        = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // The mode given to open is reduced by the umask, so fchmod sets owner read and write exactly,
    // before any content is written.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, encode(group));
    // Closed even after a failed write so the descriptor does not leak. Its result counts too,
    // since some file systems report a write error only on close.
    const bool closed = ::close(fd) == 0;
    // rename replaces the record in one step, so a reader sees either the old or the new one. On
    // failure the temporary file is removed and the old record stays.
    if (!written || !closed || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
#endif
}

std::optional<native::ProcessGroupIdentity> CoachProcessGroupRecord::read() const
{
#if defined(_WIN32)
    return std::nullopt;
#else
    // O_NONBLOCK keeps open from waiting forever on a pipe that has no writer; the regular-file
    // test below then turns it away.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    QByteArray bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxBytes) {
        // One byte more than allowed is requested, so a file that grew since fstat exceeds the
        // limit and decode refuses it instead of parsing a cut-off record.
        bytes.resize(kMaxBytes + 1);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    // If the file was not regular or was too large, `bytes` is still empty and decode returns
    // nothing.
    return decode(bytes);
#endif
}

void CoachProcessGroupRecord::remove() const
{
    QFile::remove(m_path);
}

QCoro::Task<CoachGroupEnd> endLeftoverCoachGroup(
    native::ProcessGroupIdentity group, Clock &clock, std::chrono::milliseconds limit)
{
    // Only a group the native layer recognises as ours goes on to the wait; the other two answers
    // return at once.
    switch (native::killLeftoverGroup(group)) {
    case native::LeftoverGroup::gone:
        co_return CoachGroupEnd::nothingLeft;
    case native::LeftoverGroup::foreign:
        co_return CoachGroupEnd::notOurs;
    case native::LeftoverGroup::ours:
        break;
    }
    // SIGKILL cannot be refused, but a member in an uninterruptible wait
    // ends only once that wait does.
    const auto deadline = clock.monotonic() + limit;
    // Members are counted before the deadline is tested, so a group that ends during the last
    // sleep still reports ended. With a limit of 120 ms and exact sleeps, the counts come at 0,
    // 50, 100 and 150 ms, and the last one gives stillRunning if a member remains.
    while (native::liveGroupMembers(group.groupId) > 0) {
        if (clock.monotonic() >= deadline)
            co_return CoachGroupEnd::stillRunning;
        co_await clock.sleep(std::chrono::milliseconds(50));
    }
    co_return CoachGroupEnd::ended;
}

} // namespace quorvalis
