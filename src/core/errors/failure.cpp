#include "core/errors/failure.h"

namespace quorvalis {

size_t Failure::hashCode() const
{
    // An absent code hashes like a fixed value of its own, so "no code" and
    // the empty code still differ in equality but may share a hash.
    const size_t codeHash = m_code ? ::qHash(*m_code) : size_t(0x9e3779b9);
    return ::qHash(m_message) ^ codeHash;
}

} // namespace quorvalis
