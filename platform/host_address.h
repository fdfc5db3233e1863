#pragma once
// Address texts compared as addresses: "127.0.0.1" and "::ffff:127.0.0.1" are one host.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace platform {

// An IPv4 address is kept as its IPv4-mapped IPv6 address, so both writings compare equal.
using HostAddress = std::array<uint8_t, 16>;

// The address an IPv4 or IPv6 text names; none for anything else (a host name, a typing error).
std::optional<HostAddress> hostAddress(const QString& text);

// Whether two texts name the same host: as addresses when both are, else as written.
bool sameHost(const QString& a, const QString& b);

// The IPv4 address a host text names, in dotted form, looked up as the system's resolver does: a
// numeric address (blanks around it are no part of it), else a host name. None when it names none;
// `error` then holds the resolver's reason.
std::optional<QString> resolveIpv4(const QString& host, QString* error = nullptr);

} // namespace platform
