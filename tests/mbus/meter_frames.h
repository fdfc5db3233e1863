#pragma once
// The scan tests' helpers: telegrams of simulated meters, the kinds of the scan's requests, the
// selections and what a listed meter holds.
#include "mbus/link_frames.h"
#include "mbus/result_model.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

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

// Whether a selection's identification digits (bytes 7 to 10, F a wildcard) select meter `id`.
inline bool selects(const QByteArray& selection, uint32_t id)
{
    for (int i = 0; i < 8; ++i) {
        const int want = (uint8_t(selection[7 + i / 2]) >> (i % 2 * 4)) & 0xF;
        if (want != 0xF && want != int((id >> (4 * i)) & 0xF)) return false;
    }
    return true;
}

// The selection of the eight digits of `id` (BCD), the wildcard F where a digit is 0xF.
inline QByteArray selectionOf(uint32_t id)
{
    std::array<int, 8> digits{};
    for (int i = 0; i < 8; ++i) {
        const int d = int((id >> (4 * (7 - i))) & 0xF);
        digits[size_t(i)] = d == 0xF ? -1 : d;
    }
    return mbus::Make_Req_Select_Secondary(digits);
}

// The volumes a listed meter's telegrams held, in the order read.
inline std::vector<uint32_t> volumesOf(const mbus::TSlave_MBus& slave)
{
    std::vector<uint32_t> out;
    for (const mbus::TVariable_MBus& v : slave.List_Var)
        if (v.VIF() == 0x13) out.push_back(uint32_t(v.dato_A()));
    return out;
}
