#include "core/services/storage/box.h"

#include "core/services/storage/box_exception.h"
#include "core/services/storage/box_store.h"
#include "native/file_sync.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBox, "quorvalis.storage.box")

namespace quorvalis {

namespace {

// Buffer sizes of the design: writes start from one page, compaction copies
// through a fixed window.
constexpr qsizetype kWriteBufferBytes = 4096;
constexpr qsizetype kCompactionBufferBytes = 64000;
// The window the log is read through on opening.
constexpr qint64 kReadWindowBytes = 1 << 20;

std::string nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

[[noreturn]] void fail(const QString &what, const QFile &file)
{
    throw BoxException(what + QStringLiteral(": ") + file.errorString());
}

// Reads frames in file order through one window, so the copy of a box of
// many small frames costs a read per window rather than one per frame.
class WindowReader
{
public:
    explicit WindowReader(QFile &file) : m_file(file) { }

    bool appendTo(QByteArray &out, qint64 offset, qint64 length)
    {
        if (offset < m_start || offset + length > m_start + m_window.size()) {
            if (!m_file.seek(offset))
                return false;
            m_window = m_file.read(std::max<qint64>(length, kCompactionBufferBytes));
            m_start = offset;
            if (m_window.size() < length)
                return false;
        }
        out.append(m_window.constData() + (offset - m_start), length);
        return true;
    }

private:
    QFile &m_file;
    QByteArray m_window;
    qint64 m_start = 0;
};

} // namespace

Box::Box(const QString &folder, const QString &name)
    : m_name(name)
    , m_logPath(folder + QLatin1Char('/') + name + QLatin1String(BoxStore::kLogExtension))
    , m_compactPath(m_logPath + QLatin1Char('c'))
    , m_lockPath(folder + QLatin1Char('/') + name + QStringLiteral(".lock"))
{ }

Box::~Box()
{
    closeHandles();
}

void Box::open()
{
    const QString folder = QFileInfo(m_logPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw BoxException(QStringLiteral("Cannot create the box folder ") + folder);

    // The lock comes before any file is touched, so a second process never
    // deletes or renames the files of a box that another one has open.
    switch (m_lock.tryLock(nativePath(m_lockPath))) {
    case native::FileLock::Status::Acquired:
        break;
    case native::FileLock::Status::HeldElsewhere:
        throw BoxException(QStringLiteral("Box %1 is open in another process.").arg(m_name), m_lock.lastError());
    case native::FileLock::Status::Failed:
        throw BoxException(QStringLiteral("Cannot lock %1.").arg(m_lockPath), m_lock.lastError());
    }

    chooseLogFile();
    readLog();
    openHandles();
}

void Box::chooseLogFile()
{
    if (QFile::exists(m_logPath)) {
        // A compaction that did not finish; the log is still whole.
        if (QFile::exists(m_compactPath) && !QFile::remove(m_compactPath))
            throw BoxException(QStringLiteral("Cannot delete ") + m_compactPath);
    } else if (QFile::exists(m_compactPath)) {
        // The compaction was complete but the rename did not happen.
        qCInfo(lcBox, "Restoring compacted file.");
        if (const int error = native::replaceFile(nativePath(m_compactPath), nativePath(m_logPath)))
            throw BoxException(QStringLiteral("Cannot restore ") + m_compactPath, error);
    } else {
        QFile log(m_logPath);
        if (!log.open(QIODevice::WriteOnly))
            fail(QStringLiteral("Cannot create ") + m_logPath, log);
    }
}

void Box::readLog()
{
    QFile log(m_logPath);
    if (!log.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read ") + m_logPath, log);
    const qint64 size = log.size();

    // Frames pass through one reused window rather than the whole file in
    // memory: a log of cached documents runs to hundreds of megabytes, of
    // which only the small values are kept.
    QByteArray window;
    qint64 windowStart = 0;
    const auto available = [&](qint64 offset, qint64 wanted) -> qsizetype {
        if (offset < windowStart || offset + wanted > windowStart + window.size()) {
            window.resize(qsizetype(std::min(std::max(wanted, kReadWindowBytes), size - offset)));
            if (!log.seek(offset))
                fail(QStringLiteral("Cannot read ") + m_logPath, log);
            const qint64 got = log.read(window.data(), window.size());
            if (got < 0)
                fail(QStringLiteral("Cannot read ") + m_logPath, log);
            window.resize(qsizetype(got));
            windowStart = offset;
        }
        return qsizetype(windowStart + window.size() - offset);
    };

    qint64 offset = 0;
    bool skipped = false;
    while (offset < size) {
        qsizetype held = available(offset, 4);
        if (held >= 4) {
            const qint64 length = qFromLittleEndian<quint32>(window.constData() + (offset - windowStart));
            // A length past the end is a damaged tail, never read.
            if (length <= size - offset)
                held = available(offset, std::max<qint64>(length, 4));
        }
        const auto frame = box_codec::readFrame(window.constData() + (offset - windowStart), held, kLogOnlyTextBytes);
        if (!frame)
            break;
        const Span span { offset, frame->length };
        if (frame->readable) {
            apply(Change { *frame->key, frame->deferredText ? std::optional<BoxValue>(BoxValue()) : frame->value },
                span, frame->deferredText);
        } else {
            // Cutting the log here would delete every later frame, all of
            // them whole, for one this version merely cannot read.
            keepUnreadable(frame->key, span);
            skipped = true;
        }
        offset += frame->length;
    }
    log.close();
    if (skipped)
        qCWarning(lcBox, "Skipping unreadable frames.");
    if (offset < size) {
        // A torn or damaged tail: everything from the first bad frame goes.
        qCWarning(lcBox, "Recovering corrupted box.");
        if (!QFile::resize(m_logPath, offset))
            throw BoxException(QStringLiteral("Cannot truncate ") + m_logPath);
    }
    m_writePosition = offset;
}

void Box::openHandles()
{
    m_reader.setFileName(m_logPath);
    if (!m_reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("Cannot read ") + m_logPath, m_reader);
    // Writes go to the write position rather than to the end of the file, so
    // the next frame overwrites whatever a failed append left behind.
    m_writer.setFileName(m_logPath);
    if (!m_writer.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        m_reader.close();
        fail(QStringLiteral("Cannot append to ") + m_logPath, m_writer);
    }
}

void Box::closeHandles()
{
    m_reader.close();
    m_writer.close();
}

BoxValue Box::get(const QString &key, const BoxValue &defaultValue) const
{
    try {
        return load(key, defaultValue);
    } catch (const BoxException &e) {
        qCWarning(lcBox).noquote() << e.what();
        return defaultValue;
    }
}

BoxValue Box::load(const QString &key, const BoxValue &defaultValue) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return defaultValue;
    return it->inLogOnly ? readBack(key, it->frame) : it->value;
}

BoxValue Box::readBack(const QString &key, Span frame) const
{
    QByteArray bytes(qsizetype(frame.length), Qt::Uninitialized);
    {
        QMutexLocker locked(&m_readerLock);
        if (!m_reader.seek(frame.offset) || m_reader.read(bytes.data(), bytes.size()) != bytes.size())
            throw BoxException(
                QStringLiteral("Cannot read %1 from box %2: %3").arg(key, m_name, m_reader.errorString()));
    }
    // Checked again: the file may have changed under the box since it was
    // opened.
    const auto read = box_codec::readFrame(bytes.constData(), bytes.size());
    const QString *readKey = read && read->key ? std::get_if<QString>(&*read->key) : nullptr;
    if (!read || !read->readable || !read->value || !readKey || *readKey != key)
        throw BoxException(QStringLiteral("Cannot read %1 from box %2: the frame changed.").arg(key, m_name));
    return *read->value;
}

QStringList Box::keys() const
{
    QStringList out = m_entries.keys();
    out.sort();
    return out;
}

void Box::put(const QString &key, const BoxValue &value)
{
    write({ Change { key, value } });
}

void Box::putAll(const QList<std::pair<QString, BoxValue>> &entries)
{
    QList<Change> changes;
    changes.reserve(entries.size());
    for (const auto &[key, value] : entries)
        changes.append(Change { key, value });
    write(changes);
}

void Box::remove(const QString &key)
{
    removeAll({ key });
}

void Box::removeAll(const QStringList &keys)
{
    QList<Change> changes;
    for (const QString &key : keys) {
        if (holdsKey(key))
            changes.append(Change { key, std::nullopt });
    }
    write(changes);
}

void Box::write(const QList<Change> &changes)
{
    if (changes.isEmpty())
        return;
    // Everything is encoded before anything is written, so a key or value
    // that cannot be written leaves both the file and the memory untouched.
    QByteArray buffer;
    buffer.reserve(kWriteBufferBytes);
    QList<qsizetype> starts;
    starts.reserve(changes.size());
    for (const Change &change : changes) {
        starts.append(buffer.size());
        box_codec::appendFrame(buffer, change.key, change.value ? &*change.value : nullptr);
    }
    writeEncoded(changes, buffer, starts);
}

Box::PreparedPut Box::prepare(const QString &key, const BoxValue &value)
{
    PreparedPut prepared;
    prepared.m_key = key;
    prepared.m_value = value;
    box_codec::appendFrame(prepared.m_frame, key, &value);
    return prepared;
}

void Box::put(const PreparedPut &prepared)
{
    writeEncoded({ Change { prepared.m_key, prepared.m_value } }, prepared.m_frame, { 0 });
}

void Box::writeEncoded(const QList<Change> &changes, const QByteArray &buffer, const QList<qsizetype> &starts)
{
    if (!m_writer.seek(m_writePosition) || m_writer.write(buffer) != buffer.size()) {
        const QString error = m_writer.errorString();
        m_writer.unsetError();
        // Best effort: a part of the append that stays is overwritten by the
        // next write or, if none comes, cut off as a damaged tail on opening.
        m_writer.resize(m_writePosition);
        throw BoxException(QStringLiteral("Cannot write box %1: %2").arg(m_name, error));
    }

    for (qsizetype i = 0; i < changes.size(); ++i) {
        const qsizetype end = i + 1 < changes.size() ? starts[i + 1] : buffer.size();
        const std::optional<BoxValue> &value = changes[i].value;
        // A large text stays in the log only, as on the next opening.
        const bool inLogOnly = value && value->type() == BoxValue::Type::Text && end - starts[i] >= kLogOnlyTextBytes;
        apply(inLogOnly ? Change { changes[i].key, BoxValue() } : changes[i],
            Span { m_writePosition + starts[i], quint32(end - starts[i]) }, inLogOnly);
    }
    m_writePosition += buffer.size();
    for (const Change &change : changes) {
        if (const auto *key = std::get_if<QString>(&change.key))
            Q_EMIT changed(BoxEvent { *key, change.value.value_or(BoxValue()), !change.value });
    }
    maybeCompact();
}

void Box::apply(const Change &change, Span frame, bool inLogOnly)
{
    const auto update = [&](auto &entries, auto &unreadable, const auto &key) {
        // A readable frame supersedes an unreadable one of its key.
        if (unreadable.remove(key))
            ++m_deletedEntries;
        if (change.value) {
            auto it = entries.find(key);
            if (it != entries.end()) {
                ++m_deletedEntries;
                *it = Entry { *change.value, frame, inLogOnly };
            } else {
                entries.insert(key, Entry { *change.value, frame, inLogOnly });
            }
        } else if (entries.remove(key)) {
            ++m_deletedEntries;
        }
    };
    if (const auto *key = std::get_if<QString>(&change.key))
        update(m_entries, m_unreadable, *key);
    else
        update(m_intEntries, m_unreadableInt, std::get<quint32>(change.key));
}

void Box::keepUnreadable(const std::optional<box_codec::FrameKey> &key, Span frame)
{
    // A readable value of the key stays as it is: for this version the frame
    // changes nothing, and the compaction keeps both in file order, so a
    // writer that can read the frame still finds it last.
    const auto keep = [&](auto &unreadable, const auto &k) {
        auto it = unreadable.find(k);
        if (it != unreadable.end()) {
            ++m_deletedEntries;
            *it = frame;
        } else {
            unreadable.insert(k, frame);
        }
    };
    if (!key)
        m_unreadableKeyless.append(frame);
    else if (const auto *text = std::get_if<QString>(&*key))
        keep(m_unreadable, *text);
    else
        keep(m_unreadableInt, std::get<quint32>(*key));
}

bool Box::holdsKey(const QString &key) const
{
    return m_entries.contains(key) || m_unreadable.contains(key);
}

int Box::liveFrameCount() const
{
    return length() + int(m_unreadable.size() + m_unreadableInt.size() + m_unreadableKeyless.size());
}

void Box::maybeCompact()
{
    if (m_deletedEntries <= kCompactionDeletedEntries)
        return;
    const int live = liveFrameCount();
    if (live != 0 && double(m_deletedEntries) / live <= kCompactionDeletedRatio)
        return;
    // The write itself has succeeded; a compaction that fails is tried again
    // after a later write and must not make this one look failed.
    try {
        compactNow();
    } catch (const BoxException &e) {
        qCWarning(lcBox).noquote() << e.what();
    }
}

void Box::compact()
{
    if (m_deletedEntries != 0)
        compactNow();
}

void Box::compactNow()
{
    std::vector<Span *> live;
    live.reserve(size_t(liveFrameCount()));
    for (Entry &entry : m_entries)
        live.push_back(&entry.frame);
    for (Entry &entry : m_intEntries)
        live.push_back(&entry.frame);
    for (Span &frame : m_unreadable)
        live.push_back(&frame);
    for (Span &frame : m_unreadableInt)
        live.push_back(&frame);
    for (Span &frame : m_unreadableKeyless)
        live.push_back(&frame);
    std::sort(live.begin(), live.end(), [](const Span *a, const Span *b) { return a->offset < b->offset; });

    QFile out(m_compactPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("Cannot create ") + m_compactPath, out);
    WindowReader reader(m_reader);
    QByteArray pending;
    pending.reserve(kCompactionBufferBytes * 2);
    const auto flushPending = [&] {
        if (out.write(pending) != pending.size())
            fail(QStringLiteral("Could not compact box"), out);
        pending.clear();
    };
    for (const Span *frame : live) {
        if (!reader.appendTo(pending, frame->offset, frame->length))
            throw BoxException(QStringLiteral("Could not compact box: Unexpected EOF."));
        if (pending.size() >= kCompactionBufferBytes)
            flushPending();
    }
    flushPending();
    // On disk before it replaces the log: a crash after the rename must not
    // leave a log whose data never left the page cache.
    if (!out.flush())
        fail(QStringLiteral("Could not compact box"), out);
    if (const int error = native::syncToDisk(out.handle()))
        throw BoxException(QStringLiteral("Could not compact box: cannot flush to disk."), error);
    out.close();

    closeHandles();
    const int renameError = native::replaceFile(nativePath(m_compactPath), nativePath(m_logPath));
    openHandles();
    if (renameError)
        throw BoxException(QStringLiteral("Could not compact box: cannot replace the log."), renameError);

    qint64 offset = 0;
    for (Span *frame : live) {
        frame->offset = offset;
        offset += frame->length;
    }
    m_writePosition = offset;
    m_deletedEntries = 0;
}

void Box::clear()
{
    if (!m_writer.resize(0))
        fail(QStringLiteral("Cannot clear box ") + m_name, m_writer);
    const QStringList removed = keys();
    m_entries.clear();
    m_intEntries.clear();
    m_unreadable.clear();
    m_unreadableInt.clear();
    m_unreadableKeyless.clear();
    m_writePosition = 0;
    m_deletedEntries = 0;
    for (const QString &key : removed)
        Q_EMIT changed(BoxEvent { key, BoxValue(), true });
}

QMetaObject::Connection Box::watch(
    const QStringList &keys, QObject *context, std::function<void(const BoxEvent &)> handler)
{
    return connect(this, &Box::changed, context, [keys, handler = std::move(handler)](const BoxEvent &event) {
        if (keys.contains(event.key))
            handler(event);
    });
}

} // namespace quorvalis
