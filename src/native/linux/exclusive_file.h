#pragma once

// Whole-file replacement in a folder that other programs of the user can
// write: the new text only ever goes into a file this call created.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace quorvalis::native::linux_detail {

// Sixteen random hexadecimal digits.
std::string randomFileSuffix();

// Writes `content` into a new file beside `target` (created with O_EXCL and
// O_NOFOLLOW, so nothing planted at its name is followed or reused), syncs
// it and renames it over `target`. The temporary name is `target` + ".tmp-"
// + `nextSuffix()`; a name already taken is passed over for the next one, a
// bounded number of times. Returns "" on success, else what failed; a failed
// call leaves `target` as it was.
std::string replaceThroughNewFile(const std::string &target, std::string_view content, mode_t mode,
    const std::function<std::string()> &nextSuffix = randomFileSuffix);

} // namespace quorvalis::native::linux_detail
