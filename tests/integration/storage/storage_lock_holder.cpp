// A second process for the single-instance tests: opens the store in the
// folder given as its argument and keeps it open until its standard input
// closes. Prints "ready" once the store is open, or the lock refusal's text.

#include "core/services/storage/storage_lock_exception.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "support/wait_for.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    quorvalis::StorageService storage(QString::fromLocal8Bit(argv[1]), quorvalis::Clock::system(), nullptr);
    try {
        quorvalis::test::waitFor(storage.initialize());
    } catch (const quorvalis::StorageLockException &e) {
        std::printf("refused %s\n", e.what());
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
    return 0;
}
