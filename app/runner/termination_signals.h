#pragma once

// SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl+C, a closed terminal)
// turned into a signal on the UI thread, so that they end the application
// through its one quit sequence rather than on the spot. The handler only
// writes the signal's number to a pipe, which is async-signal-safe; a socket
// notifier reads it in the event loop. Nothing on Windows, whose GUI
// applications receive no such signals.

#include <QObject>

namespace quorvalis {

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // One at a time: the handlers are process-wide. Destroying it restores
    // the default actions.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
    static QString name(int signal);

Q_SIGNALS:
    void received(int signal);

private:
    void drain();

    bool m_installed = false;
};

} // namespace quorvalis
