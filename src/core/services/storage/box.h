#pragma once

// One box: a persistent map from text keys to BoxValues, kept as an
// append-only log of frames (the latest frame of a key wins) with the content
// in memory, except large texts (cached documents of megabytes), which stay
// in the log and are read back when asked for. Every write is appended to
// the log before it returns, so a completed write survives a crash of the
// process. Boxes are made and owned by a BoxStore.

#include "core/services/storage/box_codec.h"
#include "core/services/storage/box_value.h"
#include "native/file_lock.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <functional>
#include <utility>

namespace quorvalis {

struct BoxEvent
{
    QString key;
    // Null for a delete.
    BoxValue value;
    bool deleted = false;
};

class Box final : public QObject
{
    Q_OBJECT

public:
    // Compaction runs after a write once more than this many entries were
    // replaced or deleted and they are more than this share of the live ones.
    static constexpr int kCompactionDeletedEntries = 60;
    static constexpr double kCompactionDeletedRatio = 0.15;
    // A text in a frame of at least this many bytes is not held in memory:
    // as UTF-16 it would take twice its size in the file, for a value that
    // is read once in a while.
    static constexpr qsizetype kLogOnlyTextBytes = 64 * 1024;

    ~Box() override;

    QString name() const { return m_name; }
    QString logPath() const { return m_logPath; }

    bool containsKey(const QString &key) const { return m_entries.contains(key); }
    // A large text is read back from the log; when that fails, a warning is
    // logged and `defaultValue` given. Never throws.
    BoxValue get(const QString &key, const BoxValue &defaultValue = {}) const;
    // The same, but a large text that cannot be read back throws BoxException.
    BoxValue load(const QString &key, const BoxValue &defaultValue = {}) const;
    // Text keys in sorted order.
    QStringList keys() const;
    // Live entries (integer keys written by other writers included).
    int length() const { return int(m_entries.size() + m_intEntries.size()); }
    // Entries replaced or deleted since the last compaction.
    int deletedEntryCount() const { return m_deletedEntries; }

    // Every write is one append to the log (a compaction may follow it). It throws BoxException when a key
    // or value cannot be written or the append fails; the box then holds what
    // it held before.
    void put(const QString &key, const BoxValue &value);
    void putAll(const QList<std::pair<QString, BoxValue>> &entries);

    // One key's frame, encoded ahead of its write: a value of megabytes costs
    // its UTF-8 conversion and checksum on whichever thread prepares it, and
    // only the append on the box's own.
    class PreparedPut
    {
    public:
        const QString &key() const { return m_key; }

    private:
        friend class Box;
        QString m_key;
        BoxValue m_value;
        QByteArray m_frame;
    };
    // Safe on any thread. Throws BoxException as put() does.
    static PreparedPut prepare(const QString &key, const BoxValue &value);
    // The prepared frame appended as put() would append it.
    void put(const PreparedPut &prepared);
    // Keys that are not in the box are skipped; nothing is written when none
    // is. A key held only by a frame this version cannot read counts as in
    // the box, so a removal reaches it too.
    void remove(const QString &key);
    void removeAll(const QStringList &keys);
    void clear();
    // Rewrites the log with the live frames only, when any entry was replaced
    // or deleted since the last compaction. Frames this version cannot read
    // are live until a later frame replaces or removes their key.
    void compact();

    // Calls `handler` for every change of one of `keys` while `context` lives.
    QMetaObject::Connection watch(
        const QStringList &keys, QObject *context, std::function<void(const BoxEvent &)> handler);

Q_SIGNALS:
    void changed(const quorvalis::BoxEvent &event);

private:
    friend class BoxStore;

    // Where a frame lies in the log.
    struct Span
    {
        qint64 offset = 0;
        quint32 length = 0;
    };

    struct Entry
    {
        // Null for a text left in the log.
        BoxValue value;
        Span frame;
        bool inLogOnly = false;
    };

    struct Change
    {
        box_codec::FrameKey key;
        std::optional<BoxValue> value;
    };

    Box(const QString &folder, const QString &name);
    // Opens the files, reads the log and repairs a damaged tail.
    void open();
    void chooseLogFile();
    void readLog();
    void openHandles();
    void closeHandles();
    void write(const QList<Change> &changes);
    // `buffer` holds the frames of `changes` one after another, from `starts`.
    void writeEncoded(const QList<Change> &changes, const QByteArray &buffer, const QList<qsizetype> &starts);
    // `inLogOnly`: the change's value is a large text, not to be held.
    void apply(const Change &change, Span frame, bool inLogOnly = false);
    BoxValue readBack(const QString &key, Span frame) const;
    void keepUnreadable(const std::optional<box_codec::FrameKey> &key, Span frame);
    bool holdsKey(const QString &key) const;
    int liveFrameCount() const;
    void compactNow();
    void maybeCompact();

    QString m_name;
    QString m_logPath;
    QString m_compactPath;
    QString m_lockPath;
    native::FileLock m_lock;
    // Also read by const lookups of large texts, one at a time.
    mutable QFile m_reader;
    mutable QMutex m_readerLock;
    QFile m_writer;
    qint64 m_writePosition = 0;
    int m_deletedEntries = 0;
    QHash<QString, Entry> m_entries;
    QHash<quint32, Entry> m_intEntries;
    // Whole frames this version cannot read, kept byte for byte for a writer
    // that can: the latest one of each key, and every one whose key itself
    // cannot be read.
    QHash<QString, Span> m_unreadable;
    QHash<quint32, Span> m_unreadableInt;
    QList<Span> m_unreadableKeyless;
};

} // namespace quorvalis
