#include "compiler/kit/network_fields.h"

#include <algorithm>

namespace compiler {

Addresses readAddresses(const ParGenKeys& k)
{
    return {k.octets("PROFINET_IP", {192, 168, 0, 5}), k.octets("PROFINET_SM", {255, 255, 255, 0}),
            k.flag("PROFINET_EN_GAT") ? k.octets("PROFINET_GAT", {192, 168, 0, 1})
                                      : std::array<uint8_t, 4>{255, 255, 255, 255}};
}

void writeAddresses(ParameterBlock& block, const Addresses& a)
{
    block.ip(40, a.ip);
    block.ip(44, a.mask);
    block.ip(48, a.gateway);
}

QString stationName(const ParGenKeys& k)
{
    return k.textOr("PROFINET_NAME_STA", QStringLiteral("devicename1"));
}

void writeStationName(const ParGenKeys& k, StationField where, ParameterBlock& main, ParameterBlock* second)
{
    const QString station = stationName(k);
    const bool agent = where == StationField::Agent;
    main.text(agent ? 440 : 680, agent ? 16 : 32, station);
    if (second) second->text(agent ? 1396 : 1012, agent ? 16 : 32, station);
}

Addresses readInterface(const ParGenKeys& k, const char* prefix, LastOctet ip4)
{
    const QByteArray p(prefix);
    const QByteArray ip4Key = p + "IP4";
    const uint8_t ip4Default = k.has(ip4Key.constData()) ? ip4.invalid : ip4.missing;
    return {k.octets((p + "IP").constData(), {192, 168, 0, ip4Default}), k.octets((p + "SM").constData(), {255, 255, 255, 0}),
            k.flag((p + "EN_GAT").constData()) ? k.octets((p + "GAT").constData(), {192, 168, 0, 1})
                                               : std::array<uint8_t, 4>{255, 255, 255, 255}};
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

uint32_t profinetPort(const ParGenKeys& k, int32_t def)
{
    constexpr int32_t kReserved[] = {34962, 34963, 34964, 10000};
    const int32_t port = k.integer("PROFINET_PORT", def);
    return uint32_t(std::ranges::find(kReserved, port) != std::end(kReserved) ? def : port);
}

} // namespace compiler
