#pragma once

// JSON documents for the decode tests and benchmarks, and the strict
// comparison they need: nlohmann's == calls 0, 0u and 0.0 equal, while the
// readers must agree on the kind of every number too.

#include "core/utils/json.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>

namespace quorvalis::test {

// The same kinds at every node, the same members in the same order, the
// same values (a double's sign included).
inline bool sameJson(const Json &a, const Json &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size())
            return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if (x.key() != y.key() || !sameJson(x.value(), y.value()))
                return false;
        }
        return true;
    }
    case Json::value_t::array: {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!sameJson(a[i], b[i]))
                return false;
        }
        return true;
    }
    case Json::value_t::number_float:
        return a == b && std::signbit(a.get<double>()) == std::signbit(b.get<double>());
    default:
        return a == b;
    }
}

// A statistics reply of at least `bytes` bytes, the same on every call: an
// array of match records with 64-bit ids, counters, fractions, negative
// values, escaped texts and nested lists, the way the backend writes them.
inline QByteArray statsLikeReply(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + 512);
    // Plain literals: moc loses its way in a raw string that holds \".
    out += "{\"player\":{\"account_id\":76561198000000001,\"name\":\"Anya \\\"mid\\\" K\\u00e9l\"},\"matches\":[";
    std::uint32_t seed = 20240611;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int i = 0; out.size() < bytes; ++i) {
        if (i > 0)
            out += ',';
        out += R"({"match_id":)" + QByteArray::number(7'400'000'000LL + i);
        out += R"(,"hero_id":)" + QByteArray::number(next(140));
        out += R"(,"kills":)" + QByteArray::number(next(30));
        out += R"(,"deaths":)" + QByteArray::number(next(20));
        out += R"(,"gpm":)" + QByteArray::number(next(90000) / 100.0, 'f', 2);
        out += R"(,"net_worth_delta":)" + QByteArray::number(int(next(20000)) - 10000);
        out += R"(,"win":)" + QByteArray(next(2) ? "true" : "false");
        out += R"(,"role":"carry","lane":null,"items":[)" + QByteArray::number(next(300)) + ','
            + QByteArray::number(next(300)) + ",0],\"note\":\"l\\u00e9gende \\\"x\\\" \\/ tab\\t\"";
        out += R"(,"timeline":{"t10":)" + QByteArray::number(next(5000)) + R"(,"t20":1.5e3,"rate":)"
            + QByteArray::number(next(1000) / 997.0, 'g', 17) + "}}";
    }
    out += "]}";
    return out;
}

} // namespace quorvalis::test
