#pragma once

// The goal-setting area's controllers: the mode chips and keys of the area
// (`GoalSettingTabController`), the suggested mode (`SuggestedGoalSetting
// Controller`: the player's top two roles, fetched once per change) and the
// custom mode (`CustomGoalSettingController`: the five-role grid, up to two
// picks). QML binds to them; the decisions are in goal_setting_rules.h.

#include "presentation/screens/goals/setting/goal_setting_rules.h"
#include "presentation/screens/goals/setting/goals_views.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class GoalSettingTabController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE select NOTIFY currentIndexChanged)
    Q_PROPERTY(bool forward READ forward NOTIFY currentIndexChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    // What a key did on the area.
    enum class KeyResult { ignored, consumed, focusNext };
    Q_ENUM(KeyResult)

    explicit GoalSettingTabController(QObject *parent = nullptr);
    explicit GoalSettingTabController(GoalsViewsCollaborators collaborators, QObject *parent = nullptr);

    int currentIndex() const { return m_index; }
    // The sweep travels rightwards: the last move raised the index.
    bool forward() const { return m_forward; }
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    Q_INVOKABLE void select(int index);
    // Shift+Tab arrives as Key_Backtab; with two tabs next and previous
    // both switch.
    Q_INVOKABLE quorvalis::GoalSettingTabController::KeyResult handleKey(int key, int modifiers);
    // After the first frame and after every finished switch: logs the tab
    // when it differs from the last one logged.
    Q_INVOKABLE void settled();

Q_SIGNALS:
    void currentIndexChanged();
    void shownChanged();

private:
    void followTour();

    GoalsViewsCollaborators m_c;
    int m_index = 0;
    int m_reported = -1;
    bool m_forward = true;
    bool m_shown = true;
};

class SuggestedGoalSettingController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)

public:
    explicit SuggestedGoalSettingController(QObject *parent = nullptr);
    explicit SuggestedGoalSettingController(GoalsViewsCollaborators collaborators, QObject *parent = nullptr);

    bool locked() const;
    QVariantList cards() const;
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    QString lastSignature() const { return m_signature; }

    // After the first frame: follows the player's statistics and fetches.
    Q_INVOKABLE void start();
    // Asks the provider for what the top roles still lack.
    void fetch();

Q_SIGNALS:
    void changed();

private:
    GoalsViewsCollaborators m_c;
    QString m_signature;
    bool m_started = false;
    bool m_shown = true;
};

class CustomGoalSettingController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
    Q_PROPERTY(QList<int> picks READ picks NOTIFY changed)
    Q_PROPERTY(int focusedIndex READ focusedIndex NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)

public:
    enum class KeyResult { ignored, consumed, focusPrevious };
    Q_ENUM(KeyResult)

    explicit CustomGoalSettingController(QObject *parent = nullptr);
    explicit CustomGoalSettingController(GoalsViewsCollaborators collaborators, QObject *parent = nullptr);

    // [{index, displayName, roleKey, iconPath, stats, picked}] in grid order.
    QVariantList roles() const;
    QList<int> picks() const { return m_picks; }
    int focusedIndex() const { return m_focused; }
    QVariantList cards() const;
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    // A pointer tap: focuses the box and toggles it.
    Q_INVOKABLE void tap(int index);
    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE quorvalis::CustomGoalSettingController::KeyResult handleKey(int key);

Q_SIGNALS:
    void changed();

private:
    void followTour();
    std::optional<qint64> rank() const;

    GoalsViewsCollaborators m_c;
    QList<int> m_picks;
    int m_focused = 0;
    bool m_shown = true;
    bool m_tourPickQueued = false;
};

} // namespace quorvalis
