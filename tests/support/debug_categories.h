#pragma once

namespace quorvalis::test {

// Keeps debug lines of the named category on whatever the environment's
// logging rules say (ctest turns debug off), so tests can check their texts.
void forceDebugCategory(const char *categoryName);

} // namespace quorvalis::test
