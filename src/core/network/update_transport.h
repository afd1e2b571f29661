#pragma once

// What the app boots or installs (release manifests, code-push indexes and
// packs) is signed with a key every binary carries, so the signature alone
// cannot tell the release host from a machine on the network path: those
// fetches travel over https. Plain http stays for the local fakes, and only
// to a loopback host.

#include <QString>
#include <QUrl>

namespace quorvalis {

// "localhost", 127.0.0.0/8 or ::1 (bracketed or not), case-insensitive.
bool isLoopbackAddressHost(const QString &host);

// https with a host, or http to a loopback host.
bool isUpdateTransportAllowed(const QUrl &url);

// The log line of a refused address: names the setting and the address.
QString updateTransportRefusal(const QString &setting, const QUrl &url);

} // namespace quorvalis
