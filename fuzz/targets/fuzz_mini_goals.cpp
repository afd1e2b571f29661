// The mini-goals reader over any bytes: it may refuse them with a format
// error, but never crash, hang or read out of bounds; what it reads keeps the
// rules at one or more and every count within its run.

#include "data/models/mini_goals/mini_goals_models.h"
#include "data/models/model_format_error.h"
#include "fuzz_support.h"

using namespace quorvalis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    std::optional<MiniGoalsDocument> read;
    try {
        const Json value = readMiniGoalsJson(bytes);
        if (!MiniGoalsDocument::isDocument(value))
            return 0;
        read = MiniGoalsDocument::fromJson(value);
    } catch (const ModelFormatError &) {
        return 0;
    }
    const MiniGoalsDocument &document = *read;
    const MiniGoalRules &rules = document.rules;
    fuzz::require(rules.runLength >= 1 && rules.hitsToAchieve >= 1, "the rules are one or more");
    for (const auto &[role, runs] : document.roles) {
        const MiniGoalRun *latest = document.latestRunFor(role);
        fuzz::require(runs.empty() == !latest, "a role with runs has a latest one");
        for (const MiniGoalRun &run : runs) {
            const int left = run.gamesLeft(rules);
            fuzz::require(left >= 0 && left <= rules.runLength, "the games left lie within the run");
            fuzz::require(run.isComplete(rules) == (run.gamesPlayed() >= rules.runLength), "complete at the length");
            for (const QString &goal : run.goals) {
                const int hits = run.hitsFor(goal);
                fuzz::require(hits >= 0 && hits <= run.gamesPlayed(), "no more hits than matches");
                const MiniGoalOutcome outcome = run.outcomeFor(goal, rules);
                fuzz::require((outcome == MiniGoalOutcome::achieved) == (hits >= rules.hitsToAchieve),
                    "achieved exactly at the hits needed");
                fuzz::require(!miniGoalOutcomeText(outcome).isEmpty(), "every outcome has its text");
            }
        }
    }
    return 0;
}
