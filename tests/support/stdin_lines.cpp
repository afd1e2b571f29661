/*
 * Turns readable standard input into one callback per line on the Qt event loop, and sends replies
 * out through stdio.
 */
#include "support/stdin_lines.h"

#include <QFile>
#include <QSocketNotifier>

#include <cstdio>

namespace quorvalis::test {

void readStdinLines(QObject *context, std::function<void(const QByteArray &line)> handle, std::function<void()> ended)
{
    // Unbuffered: a line left in a stdio buffer would never wake the notifier.
    auto *input = new QFile(context);
    input->open(0, QIODevice::ReadOnly | QIODevice::Unbuffered);
    auto *notifier = new QSocketNotifier(0, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [input, notifier, handle, ended] {
        const QByteArray line = input->readLine().trimmed();
        if (line.isEmpty() && input->atEnd()) {
            // A descriptor at end of input stays readable, so an enabled notifier would keep
            // firing.
            notifier->setEnabled(false);
            if (ended)
                ended();
            return;
        }
        handle(line);
    });
}

void replyLine(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    // Piped stdout is block-buffered, so without the flush a waiting reader might not see the
    // reply.
    std::fflush(stdout);
}

} // namespace quorvalis::test
