/*
 * Opens boxes on demand and keeps each under its lower-case name, so "Auth_Box" and "auth_box" are
 * the same box.
 */
#include "core/services/storage/box_store.h"

#include <QDir>

namespace quorvalis {

BoxStore::BoxStore(const QString &folder) : m_folder(QDir::cleanPath(QDir::fromNativeSeparators(folder)))
{ }

BoxStore::~BoxStore() = default;

Box &BoxStore::openBox(const QString &name)
{
    const QString key = name.toLower();
    if (Box *open = box(key))
        return *open;
    // Entered in the map only after open() returns: if that throws, a later call starts afresh.
    std::unique_ptr<Box> created(new Box(m_folder, key));
    created->open();
    return *m_boxes.emplace(key, std::move(created)).first->second;
}

Box *BoxStore::box(const QString &name) const
{
    const auto it = m_boxes.find(name.toLower());
    return it == m_boxes.end() ? nullptr : it->second.get();
}

} // namespace quorvalis
