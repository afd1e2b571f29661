#pragma once

// The one-shot, application-wide request to draw the eye to the goals
// page's launch button. It can be raised before the goals page exists: the
// page's button takes it when it is built. Several requests raised before a
// take are consumed together.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class CoachedSessionCue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The cue is process-wide.")
    Q_PROPERTY(int requests READ requests NOTIFY requestsChanged)

public:
    using QObject::QObject;
    static CoachedSessionCue &instance();

    int requests() const { return m_requests; }
    // Raises the counter (observers hear at once); gives its previous value.
    Q_INVOKABLE int request();
    // True once per request (or batch of requests) not taken yet.
    Q_INVOKABLE bool take();

Q_SIGNALS:
    void requestsChanged();

private:
    int m_requests = 0;
    int m_taken = 0;
};

} // namespace quorvalis
