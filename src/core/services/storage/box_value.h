#pragma once

// One value held by a box. The kinds mirror the value types of the box file
// format, so a value read from a log is written back to the same bytes.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace quorvalis {

class BoxValue;

// Entries keep their order, so a map survives a read and a write unchanged.
using BoxList = std::vector<BoxValue>;
using BoxMap = std::vector<std::pair<BoxValue, BoxValue>>;

class BoxValue
{
public:
    enum class Type {
        Null,
        Int,
        Double,
        Bool,
        Text,
        Bytes,
        IntList,
        DoubleList,
        BoolList,
        TextList,
        List,
        Map,
        DateTime,
        // An integer beyond 64 bits, kept as its decimal text.
        BigInt,
    };

    BoxValue() = default;
    BoxValue(std::nullptr_t) { }
    BoxValue(int value) : m_data(std::in_place_index<1>, value) { }
    BoxValue(qint64 value) : m_data(std::in_place_index<1>, value) { }
    BoxValue(double value) : m_data(std::in_place_index<2>, value) { }
    BoxValue(bool value) : m_data(std::in_place_index<3>, value) { }
    BoxValue(const QString &value) : m_data(std::in_place_index<4>, value) { }
    BoxValue(const char *utf8) : BoxValue(QString::fromUtf8(utf8)) { }
    BoxValue(const QByteArray &value) : m_data(std::in_place_index<5>, value) { }
    BoxValue(const QList<qint64> &value) : m_data(std::in_place_index<6>, value) { }
    BoxValue(const QList<double> &value) : m_data(std::in_place_index<7>, value) { }
    BoxValue(const QList<bool> &value) : m_data(std::in_place_index<8>, value) { }
    BoxValue(const QStringList &value) : m_data(std::in_place_index<9>, value) { }
    BoxValue(BoxList value);
    BoxValue(BoxMap value);
    // Local or UTC; other time specs are kept as the same instant in UTC.
    BoxValue(const QDateTime &value);

    static BoxValue bigInt(const QString &decimalText);

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Lenient readers: the value when it has that kind, nothing otherwise.
    // asInt also takes a real that holds an integer; asDouble takes both.
    std::optional<bool> asBool() const;
    std::optional<qint64> asInt() const;
    std::optional<double> asDouble() const;
    std::optional<QString> asText() const;

    // The content for a given kind; an empty one for any other kind.
    QByteArray toBytes() const;
    QList<qint64> toIntList() const;
    QList<double> toDoubleList() const;
    QList<bool> toBoolList() const;
    QStringList toTextList() const;
    const BoxList &toList() const;
    const BoxMap &toMap() const;
    QDateTime toDateTime() const;
    QString bigIntText() const;

    // For maps: the value under a text key, null when there is none.
    BoxValue value(const QString &key) const;

    friend bool operator==(const BoxValue &a, const BoxValue &b);
    friend bool operator!=(const BoxValue &a, const BoxValue &b) { return !(a == b); }

private:
    struct BigIntText
    {
        QString digits;
        bool operator==(const BigIntText &) const = default;
    };

    // Lists and maps are immutable once made and shared between copies, as Qt
    // containers are, so reading a box never copies nested content.
    std::variant<std::monostate, qint64, double, bool, QString, QByteArray, QList<qint64>, QList<double>, QList<bool>,
        QStringList, std::shared_ptr<const BoxList>, std::shared_ptr<const BoxMap>, QDateTime, BigIntText>
        m_data;
};

} // namespace quorvalis
