/*
 * Offers the C++ text styles to QML as a singleton named AppTextStyles. A property read calls its
 * accessor, which takes the current text factor from AppScale and has AppTextStyles build a fresh
 * style. When the scale's factors change, the constructor's connection emits changed, and bindings
 * read their styles again. The invokable functions bypass that path: they use the scale passed in
 * and touch no object state.
 */
#pragma once

#include "core/theme/app_scale.h"
#include "core/theme/app_text_styles.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The type ramp and the per-screen styles as QML sees them. The accessors
// follow the window's text factor; the At operations take a scale.
class AppTextStylesQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AppTextStyles)
    QML_SINGLETON
    Q_PROPERTY(quorvalis::TextStyle eyebrow READ eyebrow NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle chip READ chip NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle control READ control NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle title READ title NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle headline READ headline NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle numberLg READ numberLg NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle numberXl READ numberXl NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle small READ small NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle body READ body NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle bodyStrong READ bodyStrong NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle number READ number NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle code READ code NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle attributionText READ attributionText NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle button READ button NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle buttonLarge READ buttonLarge NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle buttonSmall READ buttonSmall NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle emptyStateTitle READ emptyStateTitle NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle factionWinrateTitle READ factionWinrateTitle NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle hoverTooltipStats READ hoverTooltipStats NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle hoverTooltipStatsHighlight READ hoverTooltipStatsHighlight NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle hoverTooltipTitle READ hoverTooltipTitle NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle profileDropdownMenuItem READ profileDropdownMenuItem NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle profileLastPlayed READ profileLastPlayed NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle profilePlayerName READ profilePlayerName NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle profileRankBadge READ profileRankBadge NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle roleCardStatLabel READ roleCardStatLabel NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle roleCardStatValue READ roleCardStatValue NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle roleCardTitle READ roleCardTitle NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle scoreDatePrimary READ scoreDatePrimary NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle scoreDateSecondary READ scoreDateSecondary NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle selectRoleText READ selectRoleText NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle sessionHeading READ sessionHeading NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle sessionHeadingSubTitle READ sessionHeadingSubTitle NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle sessionSummaryContent READ sessionSummaryContent NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle sessionSummaryTitle READ sessionSummaryTitle NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle summaryCardTitle READ summaryCardTitle NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle tooltipScore READ tooltipScore NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle trendAnlaysisContent READ trendAnlaysisContent NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle trendAnlaysisToolTipScore READ trendAnlaysisToolTipScore NOTIFY changed)

public:
    // The scale has no default, so the class has no default constructor and QML has to obtain the
    // singleton through create(). The constructor connects the scale's factorsChanged to changed;
    // without that link, bindings would keep the styles of the first factor they saw.
    explicit AppTextStylesQml(AppScale &scale, QObject *parent = nullptr);
    // Unlike AppScale::create, this makes a new object on each call and gives it the engine as
    // parent, so it is deleted with the engine while the shared scale lives on.
    static AppTextStylesQml *create(QQmlEngine *, QJSEngine *);

    // The ramp accessors pair with the At functions below and fix the scale to the text factor. At
    // a factor of 1.25, eyebrow is 11 * 1.25 = 13.75 pixels high in size, with its line ratio
    // still 15 / 11.
    TextStyle eyebrow() const { return AppTextStyles::eyebrowAt(factor()); }
    TextStyle chip() const { return AppTextStyles::chipAt(factor()); }
    TextStyle control() const { return AppTextStyles::controlAt(factor()); }
    TextStyle title() const { return AppTextStyles::titleAt(factor()); }
    TextStyle headline() const { return AppTextStyles::headlineAt(factor()); }
    // numberLg and numberXl are Rajdhani with tabular digits, so a changing figure does not shift
    // the text beside it.
    TextStyle numberLg() const { return AppTextStyles::numberLgAt(factor()); }
    TextStyle numberXl() const { return AppTextStyles::numberXlAt(factor()); }
    TextStyle small() const { return AppTextStyles::smallAt(factor()); }
    TextStyle body() const { return AppTextStyles::bodyAt(factor()); }
    TextStyle bodyStrong() const { return AppTextStyles::bodyStrongAt(factor()); }
    // Comes from the mono ramp: Geist Mono at 12 design pixels, not a smaller step of numberLg,
    // which is Rajdhani.
    TextStyle number() const { return AppTextStyles::numberAt(factor()); }
    TextStyle code() const { return AppTextStyles::codeAt(factor()); }
    // From here on the per-screen styles have no At counterpart, so QML gets them at the window's
    // text factor alone.
    TextStyle attributionText() const { return AppTextStyles::attributionText(factor()); }
    // The three button styles come back with no colour set, so whoever applies one has to supply
    // it.
    TextStyle button() const { return AppTextStyles::button(factor()); }
    TextStyle buttonLarge() const { return AppTextStyles::buttonLarge(factor()); }
    TextStyle buttonSmall() const { return AppTextStyles::buttonSmall(factor()); }
    // Size follows the factor but the letter spacing does not: at factor 2 the text is 70 pixels
    // with spacing still 0.2.
    TextStyle emptyStateTitle() const { return AppTextStyles::emptyStateTitle(factor()); }
    TextStyle factionWinrateTitle() const { return AppTextStyles::factionWinrateTitle(factor()); }
    TextStyle hoverTooltipStats() const { return AppTextStyles::hoverTooltipStats(factor()); }
    // Differs from hoverTooltipStats in colour alone, so switching between the two leaves the
    // text's size and weight unchanged.
    TextStyle hoverTooltipStatsHighlight() const { return AppTextStyles::hoverTooltipStatsHighlight(factor()); }
    TextStyle hoverTooltipTitle() const { return AppTextStyles::hoverTooltipTitle(factor()); }
    // Leaves its colour unset, as the buttons do.
    TextStyle profileDropdownMenuItem() const { return AppTextStyles::profileDropdownMenuItem(factor()); }
    TextStyle profileLastPlayed() const { return AppTextStyles::profileLastPlayed(factor()); }
    TextStyle profilePlayerName() const { return AppTextStyles::profilePlayerName(factor()); }
    TextStyle profileRankBadge() const { return AppTextStyles::profileRankBadge(factor()); }
    TextStyle roleCardStatLabel() const { return AppTextStyles::roleCardStatLabel(factor()); }
    TextStyle roleCardStatValue() const { return AppTextStyles::roleCardStatValue(factor()); }
    TextStyle roleCardTitle() const { return AppTextStyles::roleCardTitle(factor()); }
    // The primary and secondary dates share a size of 11 and are told apart by weight, 700 against
    // 600, and by colour.
    TextStyle scoreDatePrimary() const { return AppTextStyles::scoreDatePrimary(factor()); }
    TextStyle scoreDateSecondary() const { return AppTextStyles::scoreDateSecondary(factor()); }
    TextStyle selectRoleText() const { return AppTextStyles::selectRoleText(factor()); }
    TextStyle sessionHeading() const { return AppTextStyles::sessionHeading(factor()); }
    TextStyle sessionHeadingSubTitle() const { return AppTextStyles::sessionHeadingSubTitle(factor()); }
    TextStyle sessionSummaryContent() const { return AppTextStyles::sessionSummaryContent(factor()); }
    TextStyle sessionSummaryTitle() const { return AppTextStyles::sessionSummaryTitle(factor()); }
    TextStyle summaryCardTitle() const { return AppTextStyles::summaryCardTitle(factor()); }
    TextStyle tooltipScore() const { return AppTextStyles::tooltipScore(factor()); }
    TextStyle trendAnlaysisContent() const { return AppTextStyles::trendAnlaysisContent(factor()); }
    TextStyle trendAnlaysisToolTipScore() const { return AppTextStyles::trendAnlaysisToolTipScore(factor()); }

    // The At functions are static and never read the window's factor, so changed does not concern
    // them. A binding on titleAt(2) stays at 38 pixels when the window is resized; it follows the
    // window only if its argument reads a notifying property such as AppScale.textFactor.
    Q_INVOKABLE static quorvalis::TextStyle eyebrowAt(qreal scale) { return AppTextStyles::eyebrowAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle chipAt(qreal scale) { return AppTextStyles::chipAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle controlAt(qreal scale) { return AppTextStyles::controlAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle titleAt(qreal scale) { return AppTextStyles::titleAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle headlineAt(qreal scale) { return AppTextStyles::headlineAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle numberLgAt(qreal scale) { return AppTextStyles::numberLgAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle numberXlAt(qreal scale) { return AppTextStyles::numberXlAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle smallAt(qreal scale) { return AppTextStyles::smallAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle bodyAt(qreal scale) { return AppTextStyles::bodyAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle bodyStrongAt(qreal scale) { return AppTextStyles::bodyStrongAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle numberAt(qreal scale) { return AppTextStyles::numberAt(scale); }
    Q_INVOKABLE static quorvalis::TextStyle codeAt(qreal scale) { return AppTextStyles::codeAt(scale); }
    // The one ramp role without a property. A score that should follow the window is written
    // scoreAt(AppScale.textFactor), which gives 43 * 1.5 = 64.5 pixels at a factor of 1.5.
    Q_INVOKABLE static quorvalis::TextStyle scoreAt(qreal scale) { return AppTextStyles::scoreAt(scale); }

Q_SIGNALS:
    // One signal serves every property, so a single factor change makes all bound styles
    // re-evaluate. AppScale stores its new factors before it signals, so the accessors already see
    // them. A new property needs this same NOTIFY to stay current.
    void changed();

private:
    // Read anew on each call and not kept here. The read happens inside C++, where a QML binding
    // cannot notice it, so bindings depend on changed rather than on AppScale.textFactor.
    qreal factor() const { return m_scale.textFactor(); }

    // Borrowed, not owned: the scale must outlive this object. create() meets that by passing the
    // process-wide static instance.
    AppScale &m_scale;
};

} // namespace quorvalis
