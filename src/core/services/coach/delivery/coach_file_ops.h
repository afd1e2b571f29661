#pragma once

// The folder operations of the bundle swap behind one seam, so that tests can
// fail any single step. Every operation throws FileSystemError on failure.
// Also the one reader of files the coach (or any program of this user) can
// write: its runtime directory and its bundles.

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace quorvalis {

class FileSystemError : public std::exception
{
public:
    enum class Kind { generic, accessDenied, alreadyExists, notFound };

    FileSystemError(Kind kind, std::optional<int> osCode, QString message, QString path, bool transient);
    const char *what() const noexcept override { return m_text.c_str(); }

    Kind kind() const { return m_kind; }
    std::optional<int> osCode() const { return m_osCode; }
    QString message() const { return m_message; }
    QString path() const { return m_path; }
    // Another process holds the file for a moment (on Windows the codes 5, 32
    // and 183): worth retrying.
    bool isTransient() const { return m_transient; }

    static QString kindName(Kind kind);

private:
    Kind m_kind;
    std::optional<int> m_osCode;
    QString m_message;
    QString m_path;
    bool m_transient;
    std::string m_text;
};

class CoachFileOps
{
public:
    virtual ~CoachFileOps() = default;

    virtual bool exists(const QString &path) const = 0;
    // Listing without following links; a listing error counts as empty.
    virtual bool isEmptyDir(const QString &path) const = 0;
    virtual void rename(const QString &from, const QString &to) = 0;
    // The folder with everything in it; a missing folder is no error.
    virtual void removeRecursively(const QString &path) = 0;

    // The operating system's own operations.
    static CoachFileOps &system();
};

class SystemFileOps : public CoachFileOps
{
public:
    bool exists(const QString &path) const override;
    bool isEmptyDir(const QString &path) const override;
    void rename(const QString &from, const QString &to) override;
    void removeRecursively(const QString &path) override;
};

// The file's bytes when it is a regular file of at most maxBytes bytes,
// opened without following a final link and without waiting on a FIFO or
// device; none for anything else, which callers treat as a missing or
// unreadable file. `problem`, when given, receives why there are no bytes.
std::optional<QByteArray> readCoachWritableFile(const QString &path, qint64 maxBytes, QString *problem = nullptr);
// The last maxBytes bytes of such a file (all of a shorter one).
std::optional<QByteArray> readCoachWritableFileTail(const QString &path, qint64 maxBytes);

} // namespace quorvalis
