#pragma once

// The five interface sizes the player can pick, and the rules that snap
// any stored or requested value onto them.

#include <QList>
#include <QString>

namespace quorvalis {

struct UiScaleStep
{
    double value = 1.0;
    QString label;

    // "115%"
    QString percentLabel() const;
};

class UiScaleSetting
{
public:
    static const QList<UiScaleStep> &steps();

    static double snap(double x);
    static int indexOf(double x);
    static UiScaleStep stepFor(double x);
    static double larger(double x);
    static double smaller(double x);
};

} // namespace quorvalis
