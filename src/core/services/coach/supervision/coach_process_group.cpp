/*
 * Keeps the identity of a coach's process group in a small JSON record, and ends a group that an
 * earlier run left behind. A record read back counts only if every field passes its check, since
 * the identity decides which processes get killed. endLeftoverCoachGroup() takes such an identity,
 * leaves the ownership judgement and the kill to the native layer, then waits for the members to
 * disappear.
 */
#include "core/services/coach/supervision/coach_process_group.h"

#include "core/services/coach/delivery/coach_file_ops.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvalis {

namespace {

// Up to this bound a double holds every whole number exactly; above it neighbouring integers
// merge, and a start time could match the wrong process.
constexpr double kMaxExactInteger = 9007199254740992.0; // 2^53

std::optional<qint64> wholeNumber(const QJsonValue &value, double minimum)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range tests come before the cast, because converting a double that does not fit in
    // qint64 is undefined. The round trip then rejects fractions: 12.5 becomes 12 and differs.
    if (number < minimum || number > kMaxExactInteger || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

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
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The minimum of 2 matters because POSIX kill() takes 0 as the caller's own group and -1 as
    // every process it may signal.
    const std::optional<qint64> group = wholeNumber(object.value(QStringLiteral("pgid")), 2);
    const std::optional<qint64> start = wholeNumber(object.value(QStringLiteral("start_time")), 0);
    const std::optional<qint64> session = wholeNumber(object.value(QStringLiteral("session_id")), 0);
    const QJsonValue boot = object.value(QStringLiteral("boot_id"));
    const QJsonValue executable = object.value(QStringLiteral("executable"));
    // One bad field voids the whole record; there is no partial identity. The upper bound is the
    // largest signed 32-bit number.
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
    const QByteArray bytes = encode(group);
    // The view borrows from bytes, which must therefore outlive the call. An empty result text
    // means success.
    return native::writeProcessGroupRecord(m_path.toStdString(), std::string_view(bytes.constData(), bytes.size()))
        .empty();
}

std::optional<native::ProcessGroupIdentity> CoachProcessGroupRecord::read() const
{
    const std::optional<QByteArray> bytes = readCoachWritableFile(m_path, kMaxBytes);
    // An unreadable file and a refused record both give none, so callers cannot tell them apart.
    return bytes ? decode(*bytes) : std::nullopt;
}

void CoachProcessGroupRecord::remove() const
{
    QFile::remove(m_path);
}

// The group is taken by value so that it survives the suspensions; the clock is a reference and
// must outlive the task.
QCoro::Task<CoachGroupEnd> endLeftoverCoachGroup(
    native::ProcessGroupIdentity group, Clock &clock, std::chrono::milliseconds limit)
{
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
    // Members are counted before the deadline is tested, so even a zero limit reports ended if the
    // group is already empty. With a limit of 120 ms the checks fall at about 0, 50, 100 and 150
    // ms, and the last one gives up.
    while (native::liveGroupMembers(group.groupId) > 0) {
        if (clock.monotonic() >= deadline)
            co_return CoachGroupEnd::stillRunning;
        co_await clock.sleep(std::chrono::milliseconds(50));
    }
    co_return CoachGroupEnd::ended;
}

} // namespace quorvalis
