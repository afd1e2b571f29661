#pragma once

#include <QString>

namespace quorvalis {

// The first character upper-cased, the rest unchanged.
QString capitalize(const QString &text);

// Every blank-separated piece capitalized; runs of blanks are kept as they are.
QString capitalizeWords(const QString &text);

} // namespace quorvalis
