#pragma once

// The optional environment file of development builds: KEY=VALUE lines,
// "#" comments and blank lines ignored, surrounding quotes of a value
// removed. Shipped builds have none.

#include <QHash>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class EnvironmentFile
{
public:
    static constexpr auto kFileName = ".env";

    // Throws when the file cannot be read.
    static QCoro::Task<> load(QString path);

    static QHash<QString, QString> parse(const QString &text);
    static std::optional<QString> value(const QString &key);
};

} // namespace quorvalis
