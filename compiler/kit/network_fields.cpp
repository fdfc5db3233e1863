/*
 * Moves the converter's addresses, station name and far-side interface from the ParGen keys to
 * fixed block offsets. Reading and writing are separate steps joined by an Addresses value, so the
 * keys are read once and the same twelve bytes can go to several blocks. Where the second block is
 * a pointer, null means only the main block is written.
 */
#include "compiler/kit/network_fields.h"

#include <algorithm>

namespace compiler {

Addresses readAddresses(const ParGenKeys& k, const tables::pargen::AddressKeys& block)
{
    // A fourth octet that is present is read through ip4NoNumber and a missing one through ip[3],
    // so the two cases can have different defaults.
    const ParGenKeys::Key ip[4] = {block.ip[0], block.ip[1], block.ip[2],
                                   k.has(block.ip[3]) ? block.ip4NoNumber : block.ip[3]};
    return {k.octets(ip), k.octets(block.mask),
            k.flag(block.enGat) ? k.octets(block.gateway) : std::array<uint8_t, 4>{255, 255, 255, 255}};
}

void writeAddresses(ParameterBlock& block, const Addresses& a, size_t at)
{
    block.ip(at, a.ip);
    block.ip(at + 4, a.mask);
    block.ip(at + 8, a.gateway);
}

void writeBothAddresses(BuildContext& c, const ParGenKeys& k)
{
    const Addresses a = readAddresses(k);
    writeAddresses(c.main, a);
    writeAddresses(c.second, a);
}

QString stationName(const ParGenKeys& k)
{
    return k.textOr(tables::pargen::profinet::NAME_STA);
}

void writeStationName(const ParGenKeys& k, StationField where, ParameterBlock& main, ParameterBlock* second)
{
    struct Place {
        size_t main, second, width;
    };
    // Rows follow the order of StationField, whose value is the index: Profinet is 1 and picks
    // {680, 1012, 32}.
    static constexpr Place kPlaces[] = {{440, 1396, 16}, {680, 1012, 32}, {80, 80, 16}};
    const Place& p = kPlaces[size_t(where)];
    const QString station = stationName(k);
    main.text(p.main, p.width, station);
    if (second) second->text(p.second, p.width, station);
}

void writeInterface(ParameterBlock& main, ParameterBlock* second, const Addresses& a)
{
    main.ip(304, a.ip);
    main.ip(308, a.mask);
    main.ip(312, a.gateway);
    if (!second) return;
    second->ip(388, a.ip);
    second->ip(392, a.mask);
    second->ip(396, a.gateway);
}

uint32_t profinetPort(const ParGenKeys& k, const ParGenKeys::Key& key)
{
    constexpr int32_t kReserved[] = {34962, 34963, 34964, 10000};
    const int32_t port = k.integer(key);
    // Only exact matches are replaced: 34963 gives key.missingInBuild, while 34965 is kept.
    return uint32_t(std::ranges::find(kReserved, port) != std::end(kReserved) ? key.missingInBuild : port);
}

} // namespace compiler
