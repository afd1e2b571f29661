/*
 * Holds the collaborators and a process-wide pointer to the installed set.
 */
#include "presentation/providers/sign_in_services.h"

#include <QPointer>

namespace quorvalis {

namespace {
// Does not own the set: it turns null when the object is destroyed, and installing another set
// deletes nothing.
QPointer<SignInServices> g_instance;
} // namespace

SignInServices::SignInServices(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    Q_ASSERT(m_c.auth);
}

SignInServices::~SignInServices() = default;

SignInServices *SignInServices::instance()
{
    return g_instance.data();
}

void SignInServices::setInstance(SignInServices *services)
{
    g_instance = services;
}

} // namespace quorvalis
