#pragma once

// The profile tab's own type scale and tones. Every panel of the tab is drawn
// from these, and the goals and game analysis tabs reuse the chip and the
// score card built on them. Sizes are fixed pixels, not scaled with the
// window.

#include "core/theme/text_style.h"

#include <QColor>
#include <QString>

namespace quorvalis {

// The judgement a mark carries, in declared order.
enum class PerfTone { neutral, radiant, dire, warn, signal };

// The line colour and the text colour of a tone.
QColor perfToneColor(PerfTone tone);
QColor perfToneText(PerfTone tone);
// "PerfTone." and the tone's name.
QString perfToneName(PerfTone tone);

struct PerfType
{
    static TextStyle body();
    static TextStyle bodyStrong();
    static TextStyle number();
    static TextStyle numberLg();
    static TextStyle numberXl();
    static TextStyle title();
    static TextStyle headline();
    static TextStyle eyebrow();
    static TextStyle chip();
    static TextStyle tag();
    static TextStyle tagNumber();
};

} // namespace quorvalis
