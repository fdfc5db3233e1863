#pragma once
// Telegrams of simulated meters, and the kinds of the scan's requests, for the scan's tests.
#include "mbus/link_frames.h"

#include <QByteArray>
#include <cstdint>

// A meter's telegram (RSP_UD, two records) from `address` with identification `id` (BCD) whose volume
// record (04 13) holds `volume`; with `more` its last record says more telegrams follow (DIF 0x1F).
inline QByteArray meterFrame(uint8_t address, uint32_t id, uint32_t volume, bool more)
{
    QByteArray f = QByteArray::fromHex("681B1B68080072000000002D2C0107550000000413" "40E201000C787856341200" "16");
    f[5] = char(address);
    for (int i = 0; i < 4; ++i) f[7 + i] = char(uint8_t(id >> (8 * i)));
    for (int i = 0; i < 4; ++i) f[21 + i] = char(uint8_t(volume >> (8 * i)));
    if (more) f.insert(f.size() - 2, char(0x1F));
    f[1] = f[2] = char(f.size() - 6);
    f[f.size() - 2] = char(mbus::frameSum(f, 4, f.size() - 2));
    return f;
}

// A secondary selection (68 0B 0B 68 C FD 52 ..) and a REQ_UD2 (10 5B/7B A CS 16), as the scan sends them.
inline bool isSelection(const QByteArray& r) { return r.size() == 17 && uint8_t(r[0]) == 0x68 && uint8_t(r[6]) == 0x52; }
inline bool isReqUd2(const QByteArray& r) { return r.size() == 5 && uint8_t(r[0]) == 0x10 && (uint8_t(r[1]) & 0x4F) == 0x4B; }
