/*
 * Keeps the state that several callout editors have in common and reports each real edit through
 * the single changed() signal. The setters ignore an equal value, so a two-way binding settles
 * instead of looping. A derived save calls checkedText() first and sends any later error to
 * fail().
 */
#include "presentation/screens/coach_callouts/conditional/callout_draft_base.h"

#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"

namespace quorvalis {

CalloutDraftBase::CalloutDraftBase(QSet<QString> capabilities, QObject *parent)
    : QObject(parent)
    , m_capabilities(std::move(capabilities))
{
}

void CalloutDraftBase::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed();
}

void CalloutDraftBase::setRoles(const QStringList &roles)
{
    if (roles == m_roles)
        return;
    m_roles = roles;
    Q_EMIT changed();
}

void CalloutDraftBase::setChime(bool on)
{
    if (on == m_chime)
        return;
    m_chime = on;
    Q_EMIT changed();
}

void CalloutDraftBase::setQuietGate(bool on)
{
    if (on == m_quietGate)
        return;
    m_quietGate = on;
    Q_EMIT changed();
}

std::optional<QString> CalloutDraftBase::checkedText()
{
    const QString text = m_text.trimmed();
    // An empty error stands for a valid text. Success emits nothing, so the caller's save has to
    // end in fail() or its own changed().
    m_messageError = validateCalloutText(text).value_or(QString());
    if (m_messageError.isEmpty())
        return text;
    m_formError.clear();
    Q_EMIT changed();
    return std::nullopt;
}

void CalloutDraftBase::fail(const QString &message)
{
    m_formError = message;
    // Rises even when the message is the same as before, so the view can tell a second failed try
    // from the first.
    ++m_shakeCount;
    Q_EMIT changed();
}

} // namespace quorvalis
