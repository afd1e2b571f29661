#pragma once

#include "core/services/storage/box.h"

#include <QString>

#include <map>
#include <memory>

namespace quorvalis {

// The boxes of one folder. Files per box, named after the box in lower case:
//   <name>.qvbox   the frame log
//   <name>.lock    held with an exclusive lock while the box is open
//   <name>.qvboxc  a compaction in progress, moved over the log when complete
// Boxes stay open until the store is destroyed.
class BoxStore
{
public:
    static constexpr const char *kLogExtension = ".qvbox";

    explicit BoxStore(const QString &folder);
    ~BoxStore();
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;

    QString folder() const { return m_folder; }

    // Opens the box, or gives the one already open under that name. Throws
    // BoxException when its files cannot be opened or another process holds
    // its lock.
    Box &openBox(const QString &name);
    // The open box of that name, or null.
    Box *box(const QString &name) const;

private:
    QString m_folder;
    std::map<QString, std::unique_ptr<Box>> m_boxes;
};

} // namespace quorvalis
