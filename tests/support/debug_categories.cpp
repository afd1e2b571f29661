/*
 * Turns debug output on for chosen logging categories through one category filter, installed on
 * first use, that consults a growing set of names.
 */
#include "support/debug_categories.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QSet>

namespace quorvalis::test {

namespace {

QLoggingCategory::CategoryFilter g_previous = nullptr;
bool g_installed = false;

QSet<QByteArray> &forced()
{
    static QSet<QByteArray> names;
    return names;
}

void filter(QLoggingCategory *category)
{
    // Still null while the first installFilter() call runs this filter. The earlier filter goes
    // first so that the forced names have the last word.
    if (g_previous)
        g_previous(category);
    if (forced().contains(QByteArray(category->categoryName())))
        category->setEnabled(QtDebugMsg, true);
}

} // namespace

void forceDebugCategory(const char *categoryName)
{
    forced().insert(QByteArray(categoryName));
    if (!g_installed) {
        g_installed = true;
        g_previous = QLoggingCategory::installFilter(filter);
    } else {
        // Re-run the filter over every category with the new name in.
        QLoggingCategory::installFilter(QLoggingCategory::installFilter(filter));
    }
}

} // namespace quorvalis::test
