#pragma once

// What each built-in callout row shows, worked out from the catalog rule
// and its effective override: the timed row (re-time, mute, reword), the
// smart row (threshold and hold as a sentence) and the event row (mute and
// reword, with the moment that triggers it). Rows are stateless: the tab
// hands them these values and routes their actions.

#include "data/models/callout_rules_state.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvalis {

enum class BuiltinRowKind { Timed, Smart, Event };

struct CalloutRowTag
{
    QString label;
    bool amber = false;
    // Drawn as an info hint carrying the label as its text.
    bool info = false;
    bool operator==(const CalloutRowTag &) const = default;
};

struct BuiltinRowInputs
{
    CatalogRule rule;
    std::optional<BuiltinOverride> override;
    bool pending = false;
    bool saving = false;
    bool canReword = false;
    // Event rows for every role changed for the selected role only.
    QString scopeTag;
};

struct BuiltinRowView
{
    BuiltinRowKind kind = BuiltinRowKind::Timed;
    QString ruleId;
    QString title;
    bool on = true;
    bool modified = false;
    bool pending = false;
    QString words;
    QList<CalloutRowTag> tags;
    QString meta;

    // Smart rows: "Speaks when <noun> <op word>", threshold, "and stays
    // there for", hold.
    QString sentenceLead;
    QString thresholdText;
    bool thresholdEditable = false;
    QString holdText;
    bool holdEditable = false;

    bool showEdit = false;
    bool showReset = false;
    bool showSwitch = false;
    // False while saving: every control but the preview is disabled.
    bool controlsEnabled = true;

    bool showStepper = false;
    QString stepperValue;
    bool minusEnabled = false;
    bool plusEnabled = false;

    QVariantMap toVariant() const;
};

inline constexpr qint64 kCalloutNudgeSeconds = 15;

// The override's time, else the trigger's, else 0.
qint64 effectiveCalloutTime(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);
qint64 effectiveCalloutHold(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);
qint64 effectiveCalloutThreshold(const CatalogRule &rule, const std::optional<BuiltinOverride> &override);

// "when you arrive in your lane"; other ids: "when the moment happens in game".
QString calloutEventMoment(const QString &ruleId);
// "unspent gold" for "player.gold", else the fact's last part in words.
QString calloutSmartNoun(const std::optional<QString> &fact);
QString calloutSmartOpWord(const std::optional<QString> &op);
// "<count> times · a, b, c…" with the fire times moved as the override moves
// the callout; empty without a fire list.
QString calloutFireTimesTag(const CalloutTrigger &trigger, const std::optional<BuiltinOverride> &override);

BuiltinRowView timedRowView(const BuiltinRowInputs &in);
BuiltinRowView smartRowView(const BuiltinRowInputs &in);
BuiltinRowView eventRowView(const BuiltinRowInputs &in);

} // namespace quorvalis
