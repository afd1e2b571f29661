/*
 * Holds one prompt's fields as typed text and turns them into a checked result on save. The
 * constructor fills the fields from a stored prompt, a template or defaults, and each setter emits
 * `changed` only when the value differs. save() parses the times, builds the trigger and searches
 * for clashes: with none it sets the result at once, otherwise it parks the result until
 * resolveClash() accepts or drops it. Once a result is set, further saves do nothing.
 */
#include "presentation/screens/coach_callouts/prompts/custom_prompt_draft.h"

#include "presentation/screens/coach_callouts/logic/callout_clash.h"
#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"

#include <QVariantMap>

namespace quorvalis {

struct CustomPromptDraft::Pending
{
    Result result;
    QList<CalloutClash> clashes;
};

// The base is initialised before the members, so it reads `rules.capabilities` before `rules` is
// moved into m_rules.
CustomPromptDraft::CustomPromptDraft(CalloutRulesState rules, std::optional<CustomPrompt> existing,
    std::optional<CustomPrompt> templatePrompt, QObject *parent)
    : CalloutDraftBase(rules.capabilities, parent)
    , m_rules(std::move(rules))
    , m_existing(std::move(existing))
{
    // Must read m_existing, because the `existing` parameter has already been moved from. A stored
    // prompt wins over a template when both are given.
    const std::optional<CustomPrompt> &source = m_existing ? m_existing : templatePrompt;
    if (source) {
        const CalloutTrigger &trigger = source->trigger;
        m_text = source->text;
        m_time = formatMmss(trigger.atTimeSeconds.value_or(0));
        m_repeat = trigger.repeatIntervalSeconds.has_value();
        // The interval and end texts get a default even when the prompt does not repeat, so
        // switching the repeat on later does not show empty fields.
        m_every = m_repeat ? formatMmss(*trigger.repeatIntervalSeconds) : QStringLiteral("5:00");
        m_until = trigger.repeatUntilSeconds ? formatMmss(*trigger.repeatUntilSeconds) : QStringLiteral("40:00");
        m_roles = source->roles;
        m_chime = source->chime;
        m_quietGate = source->quietGate;
    } else {
        m_every = QStringLiteral("5:00");
        m_until = QStringLiteral("40:00");
    }
}

// Defined here because the unique_ptr needs the complete Pending type to destroy it, and the
// header only declares that type.
CustomPromptDraft::~CustomPromptDraft() = default;

QString CustomPromptDraft::title() const
{
    return isNew() ? QStringLiteral("Add custom prompt") : QStringLiteral("Edit custom prompt");
}

namespace {

template<typename T>
bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void CustomPromptDraft::setTimeText(const QString &text)
{
    if (assign(m_time, text))
        Q_EMIT changed();
}

void CustomPromptDraft::setRepeat(bool on)
{
    if (assign(m_repeat, on))
        Q_EMIT changed();
}

void CustomPromptDraft::setEveryText(const QString &text)
{
    if (assign(m_every, text))
        Q_EMIT changed();
}

void CustomPromptDraft::setUntilText(const QString &text)
{
    if (assign(m_until, text))
        Q_EMIT changed();
}

const QList<CalloutClash> &CustomPromptDraft::clashes() const
{
    // Static, so the returned reference stays valid when no clash question is open.
    static const QList<CalloutClash> none;
    return m_pending ? m_pending->clashes : none;
}

QVariantList CustomPromptDraft::clashRows() const
{
    QVariantList rows;
    // first(n) requires n to lie within the list, so the row limit is capped by the list's size.
    // The body and the "more" line still work from the full count.
    for (const CalloutClash &clash : clashes().first(std::min<qsizetype>(clashes().size(), kCalloutClashDialogRows)))
        rows.append(QVariantMap { { QStringLiteral("label"), clash.label },
            { QStringLiteral("time"), formatMmss(clash.second) } });
    return rows;
}

QString CustomPromptDraft::clashBody() const { return calloutClashBody(clashes().size()); }

QString CustomPromptDraft::clashMoreLine() const { return calloutClashMoreLine(clashes().size()); }

void CustomPromptDraft::save()
{
    if (m_pending || m_result)
        return;
    const std::optional<QString> text = checkedText();
    if (!text)
        return;
    const std::optional<qint64> time = parseMmss(m_time);
    // Both ends are allowed: 0 and 5400 seconds pass, 5401 does not.
    if (!time || *time < 0 || *time > kMaxTime) {
        fail(QStringLiteral("Time must be m:ss between 0:00 and ") + formatMmss(kMaxTime) + QLatin1Char('.'));
        return;
    }
    std::optional<qint64> every;
    std::optional<qint64> until;
    // With the repeat off, its two texts are not checked, and `every` and `until` stay empty, so
    // the trigger carries no repeat whatever was typed.
    if (m_repeat) {
        every = parseMmss(m_every);
        if (!every || *every < kMinInterval || *every > kMaxInterval) {
            fail(QStringLiteral("Repeat interval must be between ") + formatMmss(kMinInterval) + QStringLiteral(" and ")
                + formatMmss(kMaxInterval) + QLatin1Char('.'));
            return;
        }
        until = parseMmss(m_until);
        // An end equal to the start is refused: with a start at 600 seconds, 600 fails and 601
        // passes.
        if (!until || *until <= *time) {
            fail(QStringLiteral("The repeat must end after the start time."));
            return;
        }
    }
    Result result;
    result.chime = m_chime;
    result.quietGate = m_quietGate;
    result.roles = m_roles;
    result.text = *text;
    result.trigger.type = QStringLiteral("time");
    result.trigger.atTimeSeconds = time;
    result.trigger.countdown = false;
    result.trigger.repeatIntervalSeconds = every;
    result.trigger.repeatUntilSeconds = until;

    const std::optional<QString> editedId = m_existing ? std::optional<QString>(m_existing->id) : std::nullopt;
    QList<CalloutClash> clashes
        = findCalloutClashes(m_roles, resolveCustomFireTimes(result.trigger), editedId, m_rules);
    if (!clashes.isEmpty()) {
        // Stored before the signals, because listeners read the clash rows and texts from
        // m_pending.
        m_pending.reset(new Pending { std::move(result), std::move(clashes) });
        Q_EMIT changed();
        Q_EMIT clashFound();
        return;
    }
    m_result = std::move(result);
    Q_EMIT changed();
    Q_EMIT saved();
}

void CustomPromptDraft::resolveClash(bool keepOverlap)
{
    if (!m_pending)
        return;
    // Emptying m_pending first means `changed` already shows the question as closed. After "Change
    // time" no result is set, so save() can run again on the edited fields.
    std::unique_ptr<Pending> pending = std::move(m_pending);
    if (keepOverlap)
        m_result = std::move(pending->result);
    Q_EMIT changed();
    if (m_result)
        Q_EMIT saved();
}

} // namespace quorvalis
