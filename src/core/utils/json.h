#pragma once

// Data JSON is nlohmann::ordered_json everywhere: it keeps key order, tells
// 50 from 50.0, keeps 64-bit ids exact and writes byte-for-byte predictably.
// QJson* is not used for data.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace quorvalis {

using Json = nlohmann::ordered_json;

// The lenient readers every model uses on backend documents. A null Json is
// "nothing". None of them throws.
std::optional<bool> asBool(const Json &value);
std::optional<qint64> asInt(const Json &value);
std::optional<double> asDouble(const Json &value);
// A text as itself; any other kind of value gives nothing.
std::optional<QString> asString(const Json &value);

// The text form of any value: a text as itself, anything else as written
// compactly (42 gives "42", 2.5 gives "2.5", null gives "null").
QString jsonValueText(const Json &value);

// The member `key` of an object, or a null value when `object` is not an
// object or has no such member. Never throws, never inserts.
const Json &jsonAt(const Json &object, std::string_view key);

// Deepest nesting of arrays and objects that outside input may have. A deep
// document would overflow the stack while it is parsed, copied or walked.
inline constexpr int kMaxJsonDepth = 512;

// The one parse of every JSON text that comes from outside (replies, error
// bodies, static data, files). Never throws: invalid text, or text nested
// deeper than kMaxJsonDepth, gives nothing and, when `error` is given, the
// reason.
std::optional<Json> parseJson(std::string_view text, QString *error = nullptr);
std::optional<Json> parseJson(const QByteArray &bytes, QString *error = nullptr);

// parseJson's result for every text, its reason included, read through
// simdjson: a document of megabytes takes about 0.6 of QJsonDocument's time
// here, where nlohmann's own reader takes about 1.15 times it. Texts that
// simdjson refuses or reads differently ("-0") go to parseJson itself, so the
// two always agree. Holds no shared state, so it may run on any thread.
std::optional<Json> parseLargeJson(const QByteArray &bytes, QString *error = nullptr);

// The deepest nesting of arrays and objects in a JSON text, counted without
// parsing it; brackets inside strings do not count. Stops counting once
// `limit` is passed.
int jsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// Writes a document as the design stores it: 2-space indent, UTF-8.
QByteArray toPrettyJson(const Json &value);
// Compact form, for request bodies and stored cache texts.
QByteArray toCompactJson(const Json &value);

QString toQString(const std::string &utf8);
std::string toStdString(const QString &text);

} // namespace quorvalis
