#pragma once

// The QML name of the diagnostics report the screen is handed.

#include "presentation/screens/diagnostics/diagnostics_report.h"

#include <QtQml/qqml.h>

namespace quorvalis {

struct DiagnosticsReportForeign
{
    Q_GADGET
    QML_FOREIGN(quorvalis::DiagnosticsReport)
    QML_NAMED_ELEMENT(DiagnosticsReport)
    QML_UNCREATABLE("Start-up builds the one diagnostics report.")
};

} // namespace quorvalis
