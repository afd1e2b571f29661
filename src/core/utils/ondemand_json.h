#pragma once

// Reply bytes walked with simdjson's on-demand parser: the data layer's caps
// and number rules (50 apart from 50.0, 64-bit integers exact, a wider
// integer kept as a real, a non-finite number refused) for readers that go
// straight to records and keep some members as their exact text, with no
// tree built for them.
//
// Every function here throws JsonFormatError, or simdjson's own error, for
// bytes that are not JSON; the caller turns either into its format error.

#include "core/utils/json.h"

#include <QByteArray>

#include <simdjson.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvalis::ondemand {

namespace od = simdjson::ondemand;

// Where each key of an object under construction stands, so that a
// repeated key keeps its first place and takes its last value: a scan while
// the object is small, a hash index once it grows. The keys must outlive it
// (simdjson's unescaped keys live in the parser's buffer).
class KeyPositions
{
public:
    static constexpr size_t kIndexedSize = 16;

    // The earlier place of `key`; none records it at the next place.
    std::optional<size_t> placeOf(std::string_view key)
    {
        if (m_keys.size() >= kIndexedSize && m_index.empty()) {
            for (size_t i = 0; i < m_keys.size(); ++i)
                m_index.emplace(m_keys[i], i);
        }
        if (!m_index.empty()) {
            if (auto found = m_index.find(key); found != m_index.end())
                return found->second;
            m_index.emplace(key, m_keys.size());
        } else {
            for (size_t i = 0; i < m_keys.size(); ++i) {
                if (m_keys[i] == key)
                    return i;
            }
        }
        m_keys.push_back(key);
        return std::nullopt;
    }

private:
    std::vector<std::string_view> m_keys;
    std::unordered_map<std::string_view, size_t> m_index;
};

class JsonFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One byte buffer opened as a JSON object: refused above `maxBytes` or when
// it is not an object.
class ObjectDocument
{
public:
    ObjectDocument(const QByteArray &bytes, qint64 maxBytes);
    ~ObjectDocument();
    ObjectDocument(const ObjectDocument &) = delete;
    ObjectDocument &operator=(const ObjectDocument &) = delete;

    od::object &root() { return m_root; }
    // Where the walk stands: the first byte of the next token.
    const char *location();
    // Refuses anything after the walked object.
    void finish();

private:
    // Small documents share their thread's parser, which saves allocating
    // and freeing its buffers each time; a large one gets its own, so no
    // thread keeps the index of the largest document it ever read.
    std::unique_ptr<od::parser> m_ownParser;
    od::parser *m_parser = nullptr;
    bool *m_sharedInUse = nullptr;
    simdjson::padded_string m_padded;
    od::document m_document;
    od::object m_root;
};

// The walks below take `depth`, the nesting depth of the object or list the
// value is a member of (1 for a member of the document's own object), and
// refuse a container nested deeper than kMaxJsonDepth as parseJson does.
//
// Any value, containers included. A repeated key keeps its first place and
// its last value, as parseJson does.
Json readValue(od::value value, int depth);
// The members of an object that is itself at `depth`.
Json readObject(od::object members, int depth);
Json readNumber(od::value value);
// A scalar as a value; a list or an object is walked to its end (so that its
// bytes are checked) and gives null.
Json readScalar(od::value value, int depth);
// Walks a value to its end without keeping it, checking every byte of it.
void skipValue(od::value value, int depth);
// The text from `start` to where the walk stands, without the blanks before
// the next token: the exact text of the value walked since `start`.
std::string_view textSince(ObjectDocument &document, const char *start);
// Where a value starts, before it is walked.
const char *startOf(od::value value);

} // namespace quorvalis::ondemand
