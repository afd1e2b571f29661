/*
 * Starts Qt once for a fuzz target and gives the targets their file and input helpers. libFuzzer
 * calls LLVMFuzzerInitialize before the first input; it creates the application object and then
 * runs the target's own hook, which may therefore rely on Qt. A file or folder that cannot be made
 * ends the run with abort(), so callers have no error to check.
 */
#include "fuzz_support.h"

#include <QDirIterator>
#include <QFile>
#include <QtGlobal>

namespace quorvalis::fuzz {

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{ }

void initialize(int *argc, char ***argv)
{
    // The readers log every refusal; millions of lines would be the run.
    if (!qEnvironmentVariableIsSet("QUORVALIS_FUZZ_LOG"))
        qInstallMessageHandler(dropMessage);
    // Never destroyed: libFuzzer leaves through exit(), and Qt's own
    // globals may be gone by the time a static destructor would run.
    static int appArgc = 1;
    static char *appArgv[] = { (*argc > 0 ? (*argv)[0] : const_cast<char *>("fuzz")), nullptr };
    static QCoreApplication *app = nullptr;
    if (!app)
        app = new QCoreApplication(appArgc, appArgv);
}

} // namespace

// Weak, so a target's own definition replaces this one at link time.
__attribute__((weak)) void initializeTarget()
{ }

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

HeadAndBody splitFirstLine(const QByteArray &input)
{
    const qsizetype newline = input.indexOf('\n');
    // "ab" and "\nab" both give an empty head and the body "ab"; a caller that must tell them
    // apart looks for the line feed itself.
    if (newline < 0)
        return { {}, input };
    return { input.left(newline), input.mid(newline + 1) };
}

ScratchFolder::ScratchFolder()
{
    if (!m_dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        std::abort();
    }
}

void ScratchFolder::clear()
{
    QDir dir(m_dir.path());
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link, so clearing never follows it outside.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace quorvalis::fuzz

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorvalis::fuzz::initialize(argc, argv);
    quorvalis::fuzz::initializeTarget();
    return 0;
}
