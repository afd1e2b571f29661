#pragma once

#include "core/network/http_reason_phrase.h"

namespace quorvalis::test {

using quorvalis::httpReasonPhrase;

} // namespace quorvalis::test
