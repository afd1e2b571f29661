#pragma once

// The match id under a history row's hero name: a tap copies it and shows
// a check mark for 1.4 s after the last tap; the view's state dies with it.

#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvalis {

class CopyableMatchId : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CopyableMatchIdState)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)

public:
    static constexpr std::chrono::milliseconds kCopiedTime { 1400 };

    using Clipboard = std::function<void(const QString &text)>;

    explicit CopyableMatchId(QObject *parent = nullptr);
    ~CopyableMatchId() override;

    // Tests hand in their own; by default the system clock and clipboard.
    void setClock(Clock &clock) { m_clock = &clock; }
    void setClipboard(Clipboard clipboard) { m_clipboard = std::move(clipboard); }

    bool copied() const { return m_copied; }

    Q_INVOKABLE void copy(const QString &matchId);

Q_SIGNALS:
    void copiedChanged();

private:
    void setCopied(bool copied);

    Clock *m_clock = &Clock::system();
    Clipboard m_clipboard;
    std::unique_ptr<ClockTimer> m_reset;
    bool m_copied = false;
};

} // namespace quorvalis
