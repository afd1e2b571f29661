/*
 * Converts fixed design sizes into window pixels for C++ and QML. Each getter hands a literal and
 * a ScaleAxis to scaled(), which asks AppScale for its current factors. C++ reads through
 * instance() and QML through the singleton from create(), and both reach the same object. When the
 * factors change, `changed` makes QML read the properties again; C++ code that has stored a size
 * must read it again itself.
 */
#pragma once

#include "core/theme/app_scale.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The design-pixel sizes of the 1440 x 900 design, each read in window
// pixels through its axis factor. Nothing is cached: a resized window shows
// at the next read, and QML bindings re-evaluate through `changed`.
class AppDimensions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Horizontal spacing and widths, scaled by the width factor. inputHeightSm,
    // buttonHeightLg and appBarHeight are heights that keep their proportion
    // to the window width.
    Q_PROPERTY(qreal space2xs READ space2xs NOTIFY changed)
    Q_PROPERTY(qreal spaceXs READ spaceXs NOTIFY changed)
    Q_PROPERTY(qreal spaceSm READ spaceSm NOTIFY changed)
    Q_PROPERTY(qreal paddingSm READ paddingSm NOTIFY changed)
    Q_PROPERTY(qreal paddingSmR READ paddingSmR NOTIFY changed)
    Q_PROPERTY(qreal featureCardTitlePaddingHorizontal READ featureCardTitlePaddingHorizontal NOTIFY changed)
    Q_PROPERTY(qreal spaceSmR READ spaceSmR NOTIFY changed)
    Q_PROPERTY(qreal spaceMd READ spaceMd NOTIFY changed)
    Q_PROPERTY(qreal paddingMd READ paddingMd NOTIFY changed)
    Q_PROPERTY(qreal tableIconWidth READ tableIconWidth NOTIFY changed)
    Q_PROPERTY(qreal spaceLg READ spaceLg NOTIFY changed)
    Q_PROPERTY(qreal paddingLg READ paddingLg NOTIFY changed)
    Q_PROPERTY(qreal iconDropdownWidth READ iconDropdownWidth NOTIFY changed)
    Q_PROPERTY(qreal paddingLgR READ paddingLgR NOTIFY changed)
    Q_PROPERTY(qreal spaceXl READ spaceXl NOTIFY changed)
    Q_PROPERTY(qreal paddingXl READ paddingXl NOTIFY changed)
    Q_PROPERTY(qreal featureCardGap READ featureCardGap NOTIFY changed)
    Q_PROPERTY(qreal space2xl READ space2xl NOTIFY changed)
    Q_PROPERTY(qreal padding2xl READ padding2xl NOTIFY changed)
    Q_PROPERTY(qreal inputHeightSm READ inputHeightSm NOTIFY changed)
    Q_PROPERTY(qreal buttonHeightLg READ buttonHeightLg NOTIFY changed)
    Q_PROPERTY(qreal space4xlR READ space4xlR NOTIFY changed)
    Q_PROPERTY(qreal paddingProfileEditDialog READ paddingProfileEditDialog NOTIFY changed)
    Q_PROPERTY(qreal appBarHeight READ appBarHeight NOTIFY changed)
    Q_PROPERTY(qreal paddingAppBar READ paddingAppBar NOTIFY changed)
    Q_PROPERTY(qreal space6xl READ space6xl NOTIFY changed)
    Q_PROPERTY(qreal sessionSummaryImageDimension READ sessionSummaryImageDimension NOTIFY changed)
    Q_PROPERTY(qreal loginContentWidthDesktop READ loginContentWidthDesktop NOTIFY changed)
    Q_PROPERTY(qreal loginContentWidthMobile READ loginContentWidthMobile NOTIFY changed)
    Q_PROPERTY(qreal loginInnerContainerWidthDesktop READ loginInnerContainerWidthDesktop NOTIFY changed)
    Q_PROPERTY(qreal emptyStateDescriptionWidth READ emptyStateDescriptionWidth NOTIFY changed)
    Q_PROPERTY(qreal loginInnerContainerWidthMobile READ loginInnerContainerWidthMobile NOTIFY changed)
    Q_PROPERTY(qreal loginContainerWidthDesktop READ loginContainerWidthDesktop NOTIFY changed)
    Q_PROPERTY(qreal loginContainerWidthMobile READ loginContainerWidthMobile NOTIFY changed)
    // Vertical spacing and heights, scaled by the height factor.
    Q_PROPERTY(qreal height2xs READ height2xs NOTIFY changed)
    Q_PROPERTY(qreal heightXs READ heightXs NOTIFY changed)
    Q_PROPERTY(qreal heightSm READ heightSm NOTIFY changed)
    Q_PROPERTY(qreal paddingHeightSm READ paddingHeightSm NOTIFY changed)
    Q_PROPERTY(qreal heightMd READ heightMd NOTIFY changed)
    Q_PROPERTY(qreal tableIconHeight READ tableIconHeight NOTIFY changed)
    Q_PROPERTY(qreal heightLg READ heightLg NOTIFY changed)
    Q_PROPERTY(qreal paddingHeightLg READ paddingHeightLg NOTIFY changed)
    Q_PROPERTY(qreal iconDropdownHeight READ iconDropdownHeight NOTIFY changed)
    Q_PROPERTY(qreal paddingHeightLgR READ paddingHeightLgR NOTIFY changed)
    Q_PROPERTY(qreal heightXl READ heightXl NOTIFY changed)
    Q_PROPERTY(qreal paddingHeightXl READ paddingHeightXl NOTIFY changed)
    Q_PROPERTY(qreal logoAppbarHeight READ logoAppbarHeight NOTIFY changed)
    Q_PROPERTY(qreal height28 READ height28 NOTIFY changed)
    Q_PROPERTY(qreal height2xl READ height2xl NOTIFY changed)
    Q_PROPERTY(qreal emptyStateFeatureCardSpacing READ emptyStateFeatureCardSpacing NOTIFY changed)
    Q_PROPERTY(qreal profileSectionGap READ profileSectionGap NOTIFY changed)
    Q_PROPERTY(qreal height3xl READ height3xl NOTIFY changed)
    Q_PROPERTY(qreal paddingHeight3xl READ paddingHeight3xl NOTIFY changed)
    Q_PROPERTY(qreal paddingHeight5xl READ paddingHeight5xl NOTIFY changed)
    Q_PROPERTY(qreal height7xl READ height7xl NOTIFY changed)
    Q_PROPERTY(qreal heroDialogAvatarSize READ heroDialogAvatarSize NOTIFY changed)
    Q_PROPERTY(qreal loginContainerHeight READ loginContainerHeight NOTIFY changed)
    // Font sizes, scaled by the text factor.
    Q_PROPERTY(qreal fontMd READ fontMd NOTIFY changed)
    Q_PROPERTY(qreal fontLg READ fontLg NOTIFY changed)
    Q_PROPERTY(qreal font2xl READ font2xl NOTIFY changed)
    // Corner radii, scaled by the smaller of the two factors.
    Q_PROPERTY(qreal radiusMd READ radiusMd NOTIFY changed)
    Q_PROPERTY(qreal radius10 READ radius10 NOTIFY changed)

public:
    // Keeps a reference to the scale, which must therefore outlive this object. As there is no
    // default constructor, the QML engine has to obtain the singleton through create().
    explicit AppDimensions(AppScale &scale, QObject *parent = nullptr);
    // Called by the QML engine; neither argument is used. It returns the object of instance(), so
    // no second set of sizes is made.
    static AppDimensions *create(QQmlEngine *, QJSEngine *);
    // Built at the first call and kept until the process exits.
    static AppDimensions &instance();

    // Horizontal spacing and widths, scaled by the width factor. inputHeightSm,
    // buttonHeightLg and appBarHeight are heights that keep their proportion
    // to the window width.
    qreal space2xs() const { return scaled(2, ScaleAxis::Width); }
    // This group and the height group are listed in ascending design pixels, so a new size has an
    // obvious place.
    qreal spaceXs() const { return scaled(4, ScaleAxis::Width); }
    qreal spaceSm() const { return scaled(8, ScaleAxis::Width); }
    // Same value as spaceSm under its own name, so paddings can change without moving the gaps.
    // The pairs at 12, 16, 24 and 32 work alike.
    qreal paddingSm() const { return scaled(8, ScaleAxis::Width); }
    qreal paddingSmR() const { return scaled(10, ScaleAxis::Width); }
    qreal featureCardTitlePaddingHorizontal() const { return scaled(10, ScaleAxis::Width); }
    // The R sizes differ between the families: 11 here, but 10 for paddingSmR.
    qreal spaceSmR() const { return scaled(11, ScaleAxis::Width); }
    qreal spaceMd() const { return scaled(12, ScaleAxis::Width); }
    qreal paddingMd() const { return scaled(12, ScaleAxis::Width); }
    // Pairs with tableIconHeight, also 14 but on the height axis. An icon sized by both is square
    // only while the two factors are equal.
    qreal tableIconWidth() const { return scaled(14, ScaleAxis::Width); }
    qreal spaceLg() const { return scaled(16, ScaleAxis::Width); }
    qreal paddingLg() const { return scaled(16, ScaleAxis::Width); }
    // As with the table icon, its partner iconDropdownHeight has the same 18 on the other axis.
    qreal iconDropdownWidth() const { return scaled(18, ScaleAxis::Width); }
    qreal paddingLgR() const { return scaled(20, ScaleAxis::Width); }
    qreal spaceXl() const { return scaled(24, ScaleAxis::Width); }
    qreal paddingXl() const { return scaled(24, ScaleAxis::Width); }
    qreal featureCardGap() const { return scaled(24, ScaleAxis::Width); }
    qreal space2xl() const { return scaled(32, ScaleAxis::Width); }
    qreal padding2xl() const { return scaled(32, ScaleAxis::Width); }
    // Follows the width factor although it is a height. Vertical padding around it, such as
    // paddingHeightSm, follows the height factor, so the total is proportional to neither.
    qreal inputHeightSm() const { return scaled(40, ScaleAxis::Width); }
    qreal buttonHeightLg() const { return scaled(52, ScaleAxis::Width); }
    qreal space4xlR() const { return scaled(55, ScaleAxis::Width); }
    qreal paddingProfileEditDialog() const { return scaled(60, ScaleAxis::Width); }
    // Content placed below the bar has to use this value. A height-axis size of 64 would leave a
    // gap or an overlap once the factors differ.
    qreal appBarHeight() const { return scaled(64, ScaleAxis::Width); }
    qreal paddingAppBar() const { return scaled(120, ScaleAxis::Width); }
    qreal space6xl() const { return scaled(128, ScaleAxis::Width); }
    // One value for the whole image: used for both sides, it keeps the image square in a window of
    // any shape.
    qreal sessionSummaryImageDimension() const { return scaled(140, ScaleAxis::Width); }
    // The desktop login widths nest as 305 in 437 in 600. Centred content thus has (437 - 305) / 2
    // = 66 design pixels on each side within the inner container.
    qreal loginContentWidthDesktop() const { return scaled(305, ScaleAxis::Width); }
    // The mobile widths are the larger ones at each level: 400 against 305, 550 against 437 and
    // 750 against 600.
    qreal loginContentWidthMobile() const { return scaled(400, ScaleAxis::Width); }
    qreal loginInnerContainerWidthDesktop() const { return scaled(437, ScaleAxis::Width); }
    qreal emptyStateDescriptionWidth() const { return scaled(500, ScaleAxis::Width); }
    qreal loginInnerContainerWidthMobile() const { return scaled(550, ScaleAxis::Width); }
    qreal loginContainerWidthDesktop() const { return scaled(600, ScaleAxis::Width); }
    qreal loginContainerWidthMobile() const { return scaled(750, ScaleAxis::Width); }
    // Vertical spacing and heights, scaled by the height factor.
    qreal height2xs() const { return scaled(2, ScaleAxis::Height); }
    // Same 4 design pixels as spaceXs on the other axis; the two drift apart as soon as the
    // factors do.
    qreal heightXs() const { return scaled(4, ScaleAxis::Height); }
    qreal heightSm() const { return scaled(8, ScaleAxis::Height); }
    qreal paddingHeightSm() const { return scaled(8, ScaleAxis::Height); }
    qreal heightMd() const { return scaled(12, ScaleAxis::Height); }
    qreal tableIconHeight() const { return scaled(14, ScaleAxis::Height); }
    qreal heightLg() const { return scaled(16, ScaleAxis::Height); }
    qreal paddingHeightLg() const { return scaled(16, ScaleAxis::Height); }
    qreal iconDropdownHeight() const { return scaled(18, ScaleAxis::Height); }
    qreal paddingHeightLgR() const { return scaled(20, ScaleAxis::Height); }
    qreal heightXl() const { return scaled(24, ScaleAxis::Height); }
    qreal paddingHeightXl() const { return scaled(24, ScaleAxis::Height); }
    // The logo follows the height factor but appBarHeight the width factor, so the logo takes
    // 24/64 of the bar only while both are equal.
    qreal logoAppbarHeight() const { return scaled(24, ScaleAxis::Height); }
    // The 28 in the name is design pixels; the returned value changes with the window.
    qreal height28() const { return scaled(28, ScaleAxis::Height); }
    qreal height2xl() const { return scaled(32, ScaleAxis::Height); }
    qreal emptyStateFeatureCardSpacing() const { return scaled(32, ScaleAxis::Height); }
    qreal profileSectionGap() const { return scaled(42, ScaleAxis::Height); }
    qreal height3xl() const { return scaled(48, ScaleAxis::Height); }
    qreal paddingHeight3xl() const { return scaled(48, ScaleAxis::Height); }
    qreal paddingHeight5xl() const { return scaled(96, ScaleAxis::Height); }
    qreal height7xl() const { return scaled(160, ScaleAxis::Height); }
    // Used for both sides, this keeps the avatar square, and the width factor has no effect on it.
    qreal heroDialogAvatarSize() const { return scaled(282, ScaleAxis::Height); }
    // The login container's widths are on the other axis, so its 600 to 503 shape holds only at
    // equal factors.
    qreal loginContainerHeight() const { return scaled(503, ScaleAxis::Height); }
    // Font sizes, scaled by the text factor.
    qreal fontMd() const { return scaled(13, ScaleAxis::Text); }
    // Text has an axis of its own, so a label that fits its box in the design may not fit at other
    // factors.
    qreal fontLg() const { return scaled(17, ScaleAxis::Text); }
    qreal font2xl() const { return scaled(23, ScaleAxis::Text); }
    // Corner radii, scaled by the smaller of the two factors.
    qreal radiusMd() const { return scaled(8, ScaleAxis::Radius); }
    // Using the smaller factor keeps corners from growing with a window stretched in one direction
    // only.
    qreal radius10() const { return scaled(10, ScaleAxis::Radius); }

Q_SIGNALS:
    // One signal serves all the properties, so any factor change re-evaluates each binding. A new
    // property needs it as NOTIFY, or its bindings keep the old size.
    void changed();

private:
    // The single route from design to window pixels. Factors are fetched at each call, so the axis
    // passed here is all that sets one getter's scaling apart from another's.
    qreal scaled(qreal designPixels, ScaleAxis axis) const { return m_scale.factors().scaled(designPixels, axis); }

    // Not owned, and as a reference it cannot be pointed at another scale later.
    AppScale &m_scale;
};

} // namespace quorvalis
