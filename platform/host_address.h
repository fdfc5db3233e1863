#pragma once
// Address texts read and compared as addresses: "127.0.0.1" and "::ffff:127.0.0.1" are one host.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace platform {

// An IPv4 text as every part of the program reads one: three parts that each end at a "." and the
// rest, each trimmed and read as a decimal integer of 0 to 255 (a sign and leading zeros allowed, so
// "010" is ten, never eight).
struct Ipv4Text {
    QStringList parts;  // the four trimmed texts as they stand
    std::array<uint8_t, 4> bytes{};
};
std::optional<Ipv4Text> readIpv4(QStringView text);
// The address of such a text in its dotted form without leading zeros ("10.1.2.3").
std::optional<QString> dottedIpv4(QStringView text);

// An IPv4 address is kept as its IPv4-mapped IPv6 address, so both writings compare equal.
using HostAddress = std::array<uint8_t, 16>;

// The address an IPv4 or IPv6 text names; none for anything else (a host name, a typing error).
std::optional<HostAddress> hostAddress(const QString& text);

// Whether two texts name the same host: as addresses when both are, else as written.
bool sameHost(const QString& a, const QString& b);

// The IPv4 address a host text names, in dotted form: an IPv4 text as `readIpv4` reads it, else a host
// name looked up by the system's resolver. A number in another form (octal, hexadecimal, fewer parts),
// which the resolver would read as an address of its own, names none. None when it names none; `error`
// then holds the reason.
std::optional<QString> resolveIpv4(const QString& host, QString* error = nullptr);

} // namespace platform
