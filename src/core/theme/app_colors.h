#pragma once

#include "core/theme/app_gradient.h"
#include "core/theme/box_shadow.h"

#include <QColor>

namespace quorvalis {

// The palette of the dark interface. Every view names these instead of
// writing colours of its own; the QML singleton AppColors mirrors them.
struct AppColors
{
    // Core palette.
    // Primary text and figures; filled-button fill; usual chart stroke.
    static inline const QColor textPrimary = QColor::fromRgba(0xFFC5DCFF);
    // Body and small text, text buttons, tooltip text, unselected chip labels.
    static inline const QColor textBody = QColor::fromRgba(0xFF8FA6C4);
    // Eyebrow labels, input labels at rest and hints, chart axis ticks.
    static inline const QColor textMuted = QColor::fromRgba(0xFF7088A8);
    // Focus rings, focused inputs, selected switches and chips.
    static inline const QColor accent = QColor::fromRgba(0xFF3D8BFF);
    // Glow of scores, buttons, chips, main tabs and the trend chart.
    static inline const QColor accentGlow = QColor::fromRgba(0x8C3D8BFF);
    // Content drawn on the accent.
    static inline const QColor onAccent = QColor::fromRgba(0xFF04101F);
    // Wins, strengths, success states.
    static inline const QColor positive = QColor::fromRgba(0xFF44D37A);
    // Warnings and middling verdicts.
    static inline const QColor warning = QColor::fromRgba(0xFFF5C542);
    // Errors, losses, input error borders and error text.
    static inline const QColor negative = QColor::fromRgba(0xFFFF4D4D);
    // Page, canvas and app bar; text on filled buttons.
    static inline const QColor background = QColor::fromRgba(0xFF04080E);
    // Surface role, plain dialogs, default fill of themed containers.
    static inline const QColor surface = QColor::fromRgba(0xFF070D16);
    // Cards, panels, inputs at rest, framed dialog surfaces.
    static inline const QColor card = QColor::fromRgba(0xFF0A111B);
    // Tooltips, snack bar, unselected switch tracks.
    static inline const QColor raised = QColor::fromRgba(0xFF0F1725);
    // Selected rows, focused input fill, selected switch tracks.
    static inline const QColor selectedFill = QColor::fromRgba(0xFF102036);
    // Resting borders of outlined buttons, chips, inputs and tooltips.
    static inline const QColor outline = QColor::fromRgba(0x29FFFFFF);
    // Dividers and hairlines, disabled input borders.
    static inline const QColor hairline = QColor::fromRgba(0x14FFFFFF);

    // Shared constants of the theme and several views.
    // Bright text of the per-screen styles; icons; app bar foreground.
    static inline const QColor textBright = QColor::fromRgba(0xFFF1F5F9);
    // Secondary text of the per-screen styles.
    static inline const QColor textSecondary = QColor::fromRgba(0xFF94A3B8);
    // Border of the hover tooltip box and the profile identity card.
    static inline const QColor frameBorder = QColor::fromRgba(0xFF262D3A);
    // Window background and the custom title bar.
    static inline const QColor windowBackground = QColor::fromRgba(0xFF02050A);

    // Colours only the theme uses.
    // The colour scheme's secondary role.
    static inline const QColor schemeSecondary = QColor::fromRgba(0xFF06B6D4);
    // Start of the themed container's overlay gradient.
    static inline const QColor containerGradientStart = QColor::fromRgba(0xFF000E22);
    // The themed containers' inner shadow.
    static inline const QColor containerInnerShadow = QColor::fromRgba(0x4710346B);
    // Placeholder fill of hero portraits, profile images and spheres.
    static inline const QColor placeholderFill = QColor::fromRgba(0xFF1E293B);

    // Computed members: a new value at every read.
    // Invisible but hit-testable fill for hover regions.
    static QColor hoverTargetTransparent();
    // End colour of the fill under the recent-matches graph.
    static QColor mostRecentGraphGradientEnd();
    // Glass fill of themed containers.
    static AppGradient glassDefaultGradient();
    // Background of a session's single-match card.
    static AppGradient sessionSingleMatchGradient(bool isLoss);
    static QColor profileImageBlueShadow();
    static QColor profileImageWhiteShadow();
    static BoxShadows profileImageBoxShadows();
};

// The colour at opacity p: its alpha replaced by p, not multiplied. Channels
// are stored with 16 bits, so the 8-bit alpha seen by a painter is p * 255
// rounded to the nearest integer.
QColor withOpacity(QColor colour, qreal opacity);
// The colour with its alpha multiplied by factor (disabled states, glows).
QColor withAlphaScaled(QColor colour, qreal factor);

} // namespace quorvalis
