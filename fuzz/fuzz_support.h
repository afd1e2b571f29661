#pragma once

// What every fuzz target shares: a Qt application object (some readers log
// or post events), quiet logging, and small readers of the fuzzer's bytes.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quorvalis::fuzz {

// LLVMFuzzerInitialize (in fuzz_support.cpp) sets up Qt, then calls this;
// a target that needs more set-up defines it.
void initializeTarget();

// Writes the whole file or stops the run: a scratch folder that cannot take
// a file is the machine's fault, not the input's.
void writeFile(const QString &path, const QByteArray &bytes);

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A property every input must keep; a broken one stops the run with the
// input saved, like a crash.
inline void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
        std::abort();
    }
}

// Splits the input at its first line feed: a short header-like text before,
// the body after (the whole input is the body when there is no line feed).
struct HeadAndBody
{
    QByteArray head;
    QByteArray body;
};
HeadAndBody splitFirstLine(const QByteArray &input);

// One folder for the whole run, emptied before every input.
class ScratchFolder
{
public:
    ScratchFolder();
    QString path() const { return m_dir.path(); }
    // Removes everything inside; the folder stays.
    void clear();

private:
    QTemporaryDir m_dir;
};

} // namespace quorvalis::fuzz
