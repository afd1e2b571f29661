#pragma once

// The optional environment file of development builds and local setups:
// KEY=VALUE lines, "#" comments and blank lines ignored, an optional
// "export " and surrounding quotes of a value removed. Its values are the
// second layer of every AppConfig setting. Shipped builds have none.

#include <QString>
#include <qcorotask.h>

namespace quorvalis {

class EnvironmentFile
{
public:
    static constexpr auto kFileName = ".env";

    // Hands the file's values to AppConfig; throws when it cannot be read.
    static QCoro::Task<> load(QString path);
};

} // namespace quorvalis
