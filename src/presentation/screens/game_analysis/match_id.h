#pragma once

// The one check every way of opening a match from the history goes through
// (a table row, a graph dot): the id the server sent becomes part of a route,
// so only a plain decimal whole number opens anything.

#include <QString>

#include <optional>

namespace quorvalis {

// The id's value when it is one to nineteen ASCII digits and fits in 64 bits;
// none for anything else (signs, blanks, other digits, "../settings", "1/2").
std::optional<qint64> parseGameHistoryMatchId(const QString &text);

} // namespace quorvalis
