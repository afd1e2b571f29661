#pragma once

// The starter callouts the player can adopt in one tap: timed ones become a
// custom prompt (through its editor), smart ones a conditional rule.

#include "data/models/callout_rules_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

struct CalloutTemplate
{
    QString title;
    QString description;
    // Timed templates: the prompt the editor opens with (empty id).
    std::optional<CustomPrompt> prompt;
    // Smart templates: what the rule is created with.
    QStringList roles;
    QString text;
    std::optional<ConditionalTrigger> trigger;

    bool isTimed() const { return prompt.has_value(); }
};

// The library, in the order it is listed.
const QList<CalloutTemplate> &kCalloutTemplates();

} // namespace quorvalis
