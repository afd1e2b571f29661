#pragma once

// A small application log the player can hand over: every line goes to the
// debug console, the last 500 stay in memory and, once a file was opened,
// each is appended to it. Lines pass the secret redactor first, so neither
// the file nor the memory tail holds a credential.

#include "core/utils/clock.h"

#include <QFile>
#include <QLoggingCategory>
#include <QObject>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quorvalis {

Q_DECLARE_LOGGING_CATEGORY(lcQuorvalisLogger)

class QuorvalisLogger : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kMaxLines = 500;

    // `documentsFolder` empty means the user's Documents folder.
    explicit QuorvalisLogger(Clock &clock = Clock::system(), QString documentsFolder = {}, QObject *parent = nullptr);
    ~QuorvalisLogger() override;

    static QuorvalisLogger &instance();

    // Completes after the file write (or its failure); never fails.
    QCoro::Task<> log(const QString &message, const std::optional<QString> &tag = std::nullopt);
    // Opens a new file in "quorvalis_logs": the banner, then the lines kept
    // in memory so far; never fails.
    QCoro::Task<> initialize();
    QCoro::Task<std::optional<QString>> getLogFilePath() const;

    QStringList lines() const { return m_lines; }

    // Keeps the last 500 lines of the whole process log too (after the
    // line filter, so already redacted), for export next to the file.
    void attachToProcessLog();
    void detachFromProcessLog();
    QStringList processTail() const { return m_processTail; }

private:
    QString localStamp(const QString &format) const;
    void append(const QString &line);

    Clock &m_clock;
    QString m_documentsFolder;
    std::unique_ptr<QFile> m_file;
    QStringList m_lines;
    QStringList m_processTail;
    std::optional<int> m_sink;
};

} // namespace quorvalis
