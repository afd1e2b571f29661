#include "core/config/environment_file.h"

#include <QFile>

#include <stdexcept>

namespace quorvalis {

namespace {
QHash<QString, QString> &loaded()
{
    static QHash<QString, QString> values;
    return values;
}
} // namespace

QHash<QString, QString> EnvironmentFile::parse(const QString &text)
{
    QHash<QString, QString> values;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) && value.endsWith(value[0]))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(eq).trimmed(), value);
    }
    return values;
}

QCoro::Task<> EnvironmentFile::load(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    loaded() = parse(QString::fromUtf8(file.readAll()));
    co_return;
}

std::optional<QString> EnvironmentFile::value(const QString &key)
{
    const auto it = loaded().constFind(key);
    if (it == loaded().constEnd())
        return std::nullopt;
    return *it;
}

} // namespace quorvalis
