/*
 * Sends a button's trimmed text to the installed preview function and shows a notice if it was not
 * accepted. play() raises the playing flag, which blocks further presses, and playTask() lowers it
 * when the answer arrives. Default-constructed buttons copy the functions installed at that
 * moment, so installation has to come first.
 */
#include "presentation/screens/coach_callouts/screen/callout_preview_controller.h"

#include "core/utils/detached_task.h"

#include <QPointer>

namespace quorvalis {

namespace {

CalloutPreviewController::Collaborators &installed()
{
    static CalloutPreviewController::Collaborators collaborators;
    return collaborators;
}

} // namespace

CalloutPreviewController::CalloutPreviewController(QObject *parent) : CalloutPreviewController(installed(), parent)
{ }

CalloutPreviewController::CalloutPreviewController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{ }

CalloutPreviewController::~CalloutPreviewController() = default;

void CalloutPreviewController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void CalloutPreviewController::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT changed();
}

void CalloutPreviewController::play()
{
    const QString text = m_text.trimmed();
    if (text.isEmpty() || m_playing)
        return;
    // Set before the task starts: the task can finish without suspending, and setting the flag
    // afterwards would leave it on.
    m_playing = true;
    Q_EMIT changed();
    runDetached(playTask(text), QStringLiteral("callout preview"));
}

QCoro::Task<> CalloutPreviewController::playTask(QString text)
{
    QPointer<CalloutPreviewController> self(this);
    // Copied: the button may go while the coach answers.
    const Collaborators c = m_c;
    bool accepted = false;
    // Without a preview function `accepted` stays false, which leads to the same notice as a
    // refusal.
    if (c.preview)
        accepted = co_await c.preview(text);
    if (!self)
        co_return;
    m_playing = false;
    Q_EMIT changed();
    if (!accepted && c.notify)
        c.notify(kCoachNeededText);
}

} // namespace quorvalis
