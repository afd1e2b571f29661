#pragma once

// The scenario file that drives the fake coach: a JSON object read from the
// path in QUORVALIS_FAKE_COACH_SCENARIO. It is outside input to the fake, so
// its size and nesting are capped before it is parsed. The keys are listed in
// README.md.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace fakecoach {

inline constexpr auto kScenarioVariable = "QUORVALIS_FAKE_COACH_SCENARIO";
// Read when the variable is unset, beside the executable.
inline constexpr auto kBundledScenarioFile = "_internal/fake_coach_scenario.json";
inline constexpr qsizetype kMaxScenarioBytes = 256 * 1024;
inline constexpr int kMaxScenarioDepth = 16;

// True when no array or object in `json` nests deeper than `maxDepth`
// (strings, escapes included, are skipped).
bool jsonDepthWithin(const QByteArray &json, int maxDepth);

class Scenario
{
public:
    // An empty scenario (all defaults) when the variable is unset. A file that
    // is missing, too large, too deep or not a JSON object gives an error text.
    static Scenario load(QString *error);

    // The launch number (1 for the first start that shares the report folder)
    // selects "launches"[n - 1], which is laid over the top level.
    void applyLaunch(int launch);

    const QJsonObject &root() const { return m_root; }
    QString sourcePath() const { return m_path; }

    bool flag(const char *key, bool fallback = false) const;
    qint64 integer(const char *key, qint64 fallback) const;
    QString text(const char *key, const QString &fallback = {}) const;
    QJsonObject object(const char *key) const { return m_root.value(QLatin1String(key)).toObject(); }
    QJsonArray array(const char *key) const { return m_root.value(QLatin1String(key)).toArray(); }
    bool has(const char *key) const { return m_root.contains(QLatin1String(key)); }

private:
    QJsonObject m_root;
    QString m_path;
};

} // namespace fakecoach
