/*
 * Turns the text of a cfg file into a GsiTarget in two stages. Reader parses the whole text
 * recursively into a tree of nodes and stops at the first error or exceeded cap. readGsiCfg() then
 * picks the uri, timings, token and sections out of the single top block. Bad syntax or a missing
 * uri yields no target, while an unusable timing falls back to its default and a missing auth or
 * data block is accepted.
 */
#include "gsi_cfg_reader.h"

namespace fakegame {

namespace {

// One key with either a text or a nested block; `block` tells which, since an empty block and an
// empty text otherwise look alike.
struct Node
{
    QByteArray key;
    QByteArray value;
    bool block = false;
    QList<Node> children;
};

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_text(bytes) { }

    bool read(QList<Node> *top, QString *error)
    {
        skipBom();
        if (!readBlockBody(top, 0, false)) {
            *error = m_error;
            return false;
        }
        return true;
    }

private:
    void skipBom()
    {
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_at = 3;
    }

    // Blanks and "//" comments; false at the end of the text.
    bool skipSpace()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++m_at;
            } else if (c == '/' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '/') {
                while (m_at < m_text.size() && m_text[m_at] != '\n')
                    ++m_at;
            } else {
                return true;
            }
        }
        return false;
    }

    bool fail(const char *why)
    {
        if (m_error.isEmpty())
            m_error = QString::fromLatin1(why);
        return false;
    }

    // The caller must have stopped on a character of the text, which skipSpace() returning true
    // guarantees; the first character is read unchecked.
    bool readToken(QByteArray *token)
    {
        token->clear();
        if (m_text[m_at] == '"') {
            ++m_at;
            while (true) {
                if (m_at >= m_text.size())
                    return fail("unterminated text");
                char c = m_text[m_at++];
                if (c == '"')
                    return true;
                if (c == '\\' && m_at < m_text.size()) {
                    const char next = m_text[m_at++];
                    c = next == 'n' ? '\n' : next == 't' ? '\t' : next;
                }
                // Checked before appending: a token of exactly 4096 bytes passes, one more fails.
                if (token->size() >= kMaxCfgToken)
                    return fail("text too long");
                token->append(c);
            }
        }
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '{' || c == '}')
                break;
            if (token->size() >= kMaxCfgToken)
                return fail("text too long");
            token->append(c);
            ++m_at;
        }
        return true;
    }

    // `closed` says what may end the body: a nested block needs its brace, the top level needs the
    // end of the text.
    bool readBlockBody(QList<Node> *into, int depth, bool closed)
    {
        while (true) {
            if (!skipSpace())
                return closed ? fail("unterminated block") : true;
            if (m_text[m_at] == '}') {
                if (!closed)
                    return fail("unexpected closing brace");
                ++m_at;
                return true;
            }
            if (m_text[m_at] == '{')
                return fail("block without a key");
            // Counts over the whole file, not per block, so nesting cannot get round the cap.
            if (++m_entries > kMaxCfgEntries)
                return fail("too many entries");
            Node node;
            if (!readToken(&node.key))
                return false;
            if (!skipSpace())
                return fail("key without a value");
            if (m_text[m_at] == '{') {
                // The top level is depth 0, so eight nested blocks pass and a ninth fails; this
                // also bounds the recursion.
                if (depth + 1 > kMaxCfgDepth)
                    return fail("nested too deep");
                ++m_at;
                node.block = true;
                if (!readBlockBody(&node.children, depth + 1, true))
                    return false;
            } else if (m_text[m_at] == '}') {
                return fail("key without a value");
            } else if (!readToken(&node.value)) {
                return false;
            }
            into->append(std::move(node));
        }
    }

    // Held by reference: the bytes must outlive the Reader.
    const QByteArray &m_text;
    qsizetype m_at = 0;
    int m_entries = 0;
    QString m_error;
};

// Keys are matched without regard to case, as the game does; the first wins.
const Node *child(const QList<Node> &nodes, const char *key)
{
    // The result points into `nodes` and is valid only while that list is unchanged.
    for (const Node &node : nodes) {
        if (node.key.compare(key, Qt::CaseInsensitive) == 0)
            return &node;
    }
    return nullptr;
}

double seconds(const QList<Node> &nodes, const char *key, double fallback)
{
    const Node *node = child(nodes, key);
    bool ok = false;
    const double value = node && !node->block ? node->value.toDouble(&ok) : 0;
    // A missing key, a block or text that is no number leaves `ok` false. "0.5" and "0" are taken
    // as they are; "-1" and "3601" give the fallback.
    return ok && value >= 0 && value <= 3600 ? value : fallback;
}

} // namespace

std::optional<GsiTarget> readGsiCfg(const QByteArray &bytes, QString *error)
{
    if (bytes.size() > kMaxCfgBytes) {
        *error = QStringLiteral("file too large");
        return std::nullopt;
    }
    QList<Node> top;
    if (!Reader(bytes).read(&top, error))
        return std::nullopt;
    if (top.size() != 1 || !top.first().block) {
        *error = QStringLiteral("not one named block");
        return std::nullopt;
    }
    const QList<Node> &root = top.first().children;
    const Node *uri = child(root, "uri");
    if (!uri || uri->block || uri->value.isEmpty()) {
        *error = QStringLiteral("no uri");
        return std::nullopt;
    }
    GsiTarget target;
    target.uri = QString::fromUtf8(uri->value);
    target.timeoutSeconds = seconds(root, "timeout", target.timeoutSeconds);
    target.heartbeatSeconds = seconds(root, "heartbeat", target.heartbeatSeconds);
    if (const Node *auth = child(root, "auth"); auth && auth->block) {
        // An empty token in the file leaves the node's value null, because nothing was ever
        // appended. It becomes an empty, non-null text here, as null is kept for "no token".
        if (const Node *token = child(auth->children, "token"); token && !token->block)
            target.token = token->value.isNull() ? QByteArray("") : token->value;
    }
    if (const Node *data = child(root, "data"); data && data->block) {
        for (const Node &section : data->children) {
            // Only the exact text "1" switches a section on; "true" or "01" does not.
            if (!section.block && section.value == "1")
                target.sections.append(QString::fromUtf8(section.key));
        }
    }
    return target;
}

} // namespace fakegame
