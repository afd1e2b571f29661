/*
 * Copies a match id through the injected clipboard function or, without one, the system clipboard,
 * then raises a flag that a timer lowers again.
 */
#include "presentation/screens/game_analysis/copyable_match_id.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorvalis {

CopyableMatchId::CopyableMatchId(QObject *parent) : QObject(parent) { }

CopyableMatchId::~CopyableMatchId() = default;

void CopyableMatchId::copy(const QString &matchId)
{
    if (m_clipboard)
        m_clipboard(matchId);
    else if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(matchId);
    setCopied(true);
    // A second tap starts the 1.4 s again.
    m_reset = m_clock->singleShot(kCopiedTime);
    connect(m_reset.get(), &ClockTimer::timeout, this, [this] { setCopied(false); });
}

void CopyableMatchId::setCopied(bool copied)
{
    // Repeated taps while the mark is showing restart the timer without signalling again.
    if (m_copied == copied)
        return;
    m_copied = copied;
    Q_EMIT copiedChanged();
}

} // namespace quorvalis
