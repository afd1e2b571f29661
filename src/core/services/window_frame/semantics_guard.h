#pragma once

// The accessibility tree is kept out of the application unless
// QUORVALIS_SEMANTICS asks for it ("1", blanks around it allowed).

#include <QString>

#include <optional>

namespace quorvalis {

bool shouldExcludeSemantics(const std::optional<QString> &environmentValue);

// Computed once per process from the environment.
bool semanticsExcludedForThisProcess();

} // namespace quorvalis
