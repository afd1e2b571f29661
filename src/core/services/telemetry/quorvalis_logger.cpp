/*
 * Each message gets a local time stamp, passes SecretRedactor and joins a capped list in memory;
 * while a file is open the same line is also written and flushed there. initialize() opens that
 * file, sends the banner through log() and then copies in the lines kept before it. A second
 * capped list is filled by a sink on the process log, from attachToProcessLog() until
 * detachFromProcessLog(). File failures end as a warning and leave the memory list as it is.
 */
#include "core/services/telemetry/quorvalis_logger.h"

#include "core/services/telemetry/secret_redactor.h"
#include "core/utils/logging.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcQuorvalisLogger, "quorvalis.logger")

namespace {

const QString kFolderName = QStringLiteral("quorvalis_logs");
const QString kRule = QString(35, QChar(0x2550));

} // namespace

QuorvalisLogger::QuorvalisLogger(Clock &clock, QString documentsFolder, QObject *parent)
    : QObject(parent), m_clock(clock), m_documentsFolder(std::move(documentsFolder))
{ }

QuorvalisLogger::~QuorvalisLogger()
{
    detachFromProcessLog();
}

void QuorvalisLogger::attachToProcessLog()
{
    // A second attach would overwrite the stored id, leaving the first sink impossible to remove
    // and every line kept twice.
    if (m_sink)
        return;
    // The sink holds a guarded pointer, so a call that comes after destruction does nothing.
    QPointer<QuorvalisLogger> self(this);
    m_sink = logging::addSink([self](QtMsgType, const QString &line) {
        if (!self)
            return;
        self->m_processTail.append(line);
        while (self->m_processTail.size() > kMaxLines)
            self->m_processTail.removeFirst();
    });
}

void QuorvalisLogger::detachFromProcessLog()
{
    if (m_sink)
        logging::removeSink(*m_sink);
    m_sink.reset();
}

QuorvalisLogger &QuorvalisLogger::instance()
{
    static QuorvalisLogger logger;
    return logger;
}

QString QuorvalisLogger::localStamp(const QString &format) const
{
    // The format must end with the dot, since the six digits follow directly: 7 ms becomes 7000
    // and is padded to "007000".
    const QDateTime local = m_clock.now().toLocalTime();
    // Microseconds as the design writes them; the clock gives milliseconds.
    return local.toString(format) + QStringLiteral("%1").arg(local.time().msec() * 1000, 6, 10, QLatin1Char('0'));
}

void QuorvalisLogger::append(const QString &line)
{
    m_lines.append(line);
    while (m_lines.size() > kMaxLines)
        m_lines.removeFirst();
    // Flushing after each line keeps the file current if the process ends abruptly. The count
    // compared is in UTF-8 bytes, which can exceed the number of characters.
    if (m_file) {
        const QByteArray bytes = (line + u'\n').toUtf8();
        if (m_file->write(bytes) != bytes.size() || !m_file->flush())
            qCWarning(lcQuorvalisLogger).noquote()
                << QStringLiteral("[Logger] Failed to write: ") + m_file->errorString();
    }
    qCDebug(lcQuorvalisLogger).noquote() << line;
}

QCoro::Task<> QuorvalisLogger::log(const QString &message, const std::optional<QString> &tag)
{
    QString line = localStamp(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + u' ';
    if (tag)
        line += u'[' + *tag + QStringLiteral("] ");
    line += message;
    // Redacting the assembled line covers the tag too, and doing it before append() gives memory,
    // file and console the same cleaned text.
    append(SecretRedactor::redact(line));
    co_return;
}

QCoro::Task<> QuorvalisLogger::initialize()
{
    QString documents = m_documentsFolder;
    if (documents.isEmpty())
        documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = documents + u'/' + kFolderName;
    // The empty check comes first because an empty base would turn the folder into
    // "/quorvalis_logs" at the root.
    if (documents.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcQuorvalisLogger).noquote()
            << QStringLiteral("[Logger] Failed to initialize: cannot create ") + folder;
        co_return;
    }
    QString stamp = localStamp(QStringLiteral("yyyy-MM-ddTHH:mm:ss."));
    // Windows allows no colon in a file name, so "10:20:30" becomes "10-20-30".
    stamp.replace(u':', u'-');
    auto file = std::make_unique<QFile>(folder + QStringLiteral("/quorvalis_") + stamp + QStringLiteral(".log"));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcQuorvalisLogger).noquote()
            << QStringLiteral("[Logger] Failed to initialize: ") + file->errorString();
        co_return;
    }
    // Until the player exports, the session's lines live in memory only;
    // the new file starts with them so what it hands over covers the session
    // so far. They are cleaned again on the way out: a secret registered
    // after a line was kept is still caught.
    const QStringList tail = m_lines;
    // The tail is copied before this point because the banner lines also enter m_lines; a later
    // copy would write them to the file twice.
    m_file = std::move(file);
    co_await log(kRule);
    co_await log(QStringLiteral("Quorvalis Session Started"));
    co_await log(QStringLiteral("Time: ") + localStamp(QStringLiteral("yyyy-MM-dd HH:mm:ss.")));
    co_await log(kRule);
    if (!m_file || tail.isEmpty())
        co_return;
    // The old lines bypass log(), so they keep their own time stamps and are not added to memory
    // again.
    QByteArray bytes;
    for (const QString &line : tail)
        bytes += (SecretRedactor::redact(line) + u'\n').toUtf8();
    if (m_file->write(bytes) != bytes.size() || !m_file->flush())
        qCWarning(lcQuorvalisLogger).noquote() << QStringLiteral("[Logger] Failed to write: ") + m_file->errorString();
}

QCoro::Task<std::optional<QString>> QuorvalisLogger::getLogFilePath() const
{
    if (!m_file)
        co_return std::nullopt;
    co_return m_file->fileName();
}

} // namespace quorvalis
