#include "mbus/wireless_telegram.h"

#include "mbus/record_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

namespace mbus {

namespace {

constexpr int kFiller = 0x2F;
constexpr int kMaxEncrypted = 15 * 16;  // sixteen times a nibble
constexpr int kCiShort = 0x7A, kCiLong = 0x72, kCiNone = 0x78;
constexpr int kCiEll = 0x8C, kCiEllLong = 0x8D, kCiAfl = 0x90;

// Reads bytes of the telegram; an index outside it reads -1, which no test matches.
class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> b) : b_(b) {}
    int operator[](int i) const { return i >= 0 && size_t(i) < b_.size() ? b_[size_t(i)] : -1; }
    int size() const { return int(b_.size()); }
    // All bits of `mask` set in a byte that is there.
    bool has(int i, int mask) const { return (*this)[i] >= 0 && ((*this)[i] & mask) == mask; }
    bool fillerAt(int i) const { return (*this)[i] == kFiller && (*this)[i + 1] == kFiller; }
    uint32_t u32(int i) const
    {
        return uint32_t((*this)[i] & 0xFF) | uint32_t((*this)[i + 1] & 0xFF) << 8 | uint32_t((*this)[i + 2] & 0xFF) << 16
               | uint32_t((*this)[i + 3] & 0xFF) << 24;
    }
    uint16_t u16(int i) const { return uint16_t(((*this)[i] & 0xFF) | ((*this)[i + 1] & 0xFF) << 8); }
    // The range [from, from + n) lies before the signal-strength byte.
    bool holds(int from, int n) const { return from >= 0 && n >= 0 && from + n <= size() - 1; }

private:
    std::span<const uint8_t> b_;
};

// Where a telegram's application header lies and where its records start.
struct Layout {
    int ci = -1;         // the CI that carries the application header (7A, 72, 78)
    int configHigh = -1; // index of the configuration word's high byte
    int data = -1;       // first byte after the header
};

// The CI chain: CI at 10, an extended link layer (8C, 8D) naming the next CI, with the
// authentication and fragmentation layer (90) after 8C.
Layout layoutOf(const Bytes& t, int& afl)
{
    afl = -1;
    const auto after = [&](int ciAt) -> Layout {
        switch (t[ciAt]) {
        case kCiShort: return {kCiShort, ciAt + 4, ciAt + 5};
        case kCiLong: return {kCiLong, ciAt + 12, ciAt + 13};
        case kCiNone: return {kCiNone, -1, ciAt + 1};
        default: return {};
        }
    };
    switch (t[10]) {
    case kCiShort:
    case kCiLong: return after(10);
    case kCiEll:
        if (t[13] == kCiAfl) {
            afl = t[14];
            Layout l = after(afl + 15);
            if (l.ci == kCiNone) return {};
            if (l.ci >= 0) ++l.data;  // the configuration extension byte
            return l;
        }
        return after(13);
    case kCiEllLong: return after(19);
    default: return {};
    }
}

int mode(const Bytes& t, const Layout& l) { return l.configHigh < 0 ? -1 : t[l.configHigh] & 0x0F; }

crypto::Block ivOf(const Bytes& t, int access)
{
    crypto::Block iv{};
    for (int i = 0; i < 8; ++i) iv[size_t(i)] = uint8_t(t[2 + i]);
    std::fill(iv.begin() + 8, iv.end(), uint8_t(access));
    return iv;
}

// Decrypts [from, from + n) in place when it lies inside the telegram.
bool decryptInPlace(std::span<uint8_t> bytes, int from, int n, const crypto::Key& key, const crypto::Block& iv,
                    crypto::CbcDecryptor& aes)
{
    if (n <= 0 || !Bytes(bytes).holds(from, n)) return false;
    std::array<uint8_t, kMaxEncrypted> plain;
    aes.decrypt(key, iv, bytes.subspan(size_t(from), size_t(n)), plain);
    std::copy_n(plain.begin(), n, bytes.begin() + from);
    return true;
}

// Mode 5 in CI 8C, 7A: the IV is the link-layer address and eight access numbers.
void decryptMode5(std::span<uint8_t> bytes, const crypto::Key& key, crypto::CbcDecryptor& aes)
{
    const Bytes t(bytes);
    if (t[10] != kCiEll || t[13] != kCiShort || !t.has(17, 0x05) || t.fillerAt(18)) return;
    decryptInPlace(bytes, 18, 16 * ((t[16] >> 4) & 0x0F), key, ivOf(t, t[14]), aes);
}

// The MAC lengths by the low nibble of the message control field.
int macLength(int control)
{
    static const int kMac[16] = {0, 0, 0, 2, 4, 8, 12, 16, 12, 0, 0, 0, 0, 0, 0, 0};
    return kMac[control & 0x0F];
}

// Mode 7 behind the authentication and fragmentation layer: the key derived by CMAC from the message
// counter and the address, IV zero. False when the decryption was refused.
bool decryptMode7(std::span<uint8_t> bytes, const crypto::Key& key, crypto::CbcDecryptor& aes)
{
    const Bytes t(bytes);
    if (t[10] != kCiEll || t[13] != kCiAfl) return true;
    const int m = t[14];
    const bool shortNext = t[m + 15] == kCiShort && t.has(m + 19, 0x07) && t[m + 21] != kFiller && t[m + 22] != kFiller;
    const bool longNext = t[m + 15] == kCiLong && t.has(m + 27, 0x07) && t[m + 29] != kFiller && t[m + 30] != kFiller;
    if (!shortNext && !longNext) return true;
    const uint16_t control = t.u16(15);
    int p = 17;
    int mac = 0;
    uint32_t counter = 0;
    if (control & (1u << 13)) mac = macLength(t[p++]);
    if (control & (1u << 9)) p += 2;
    if (control & (1u << 11)) {
        counter = t.u32(p);
        p += 4;
    }
    if (control & (1u << 10)) p += mac;
    if (control & (1u << 12)) p += 2;
    if (t[p] == kCiLong) p += 8;
    else if (t[p] != kCiShort) return true;
    const int configLow = t[p + 3], configHigh = t[p + 4];
    if (configLow < 0 || configHigh < 0 || (configHigh & 0x1F) != 7) return true;
    p += 5;
    p += t.has(p, 0x40) ? 2 : 1;
    if (configHigh & 0x20) p += 4;
    const int n = 16 * ((configLow >> 4) & 0x0F);
    if (t[p] == kFiller || t[p + 1] == kFiller || !t.holds(p, n) || n == 0) return true;

    uint8_t input[crypto::kBlock] = {0x00};
    for (int i = 0; i < 4; ++i) input[1 + i] = uint8_t(counter >> (8 * i));
    for (int i = 0; i < 4; ++i) input[5 + i] = uint8_t(t[4 + i]);
    std::fill(std::begin(input) + 9, std::end(input), uint8_t(0x07));
    crypto::Block derived = crypto::Compute_AES_CMAC(input, sizeof input, key);
    const crypto::Key sessionKey(derived);
    crypto::wipe(derived);
    std::array<uint8_t, kMaxEncrypted> plain;
    aes.decrypt(sessionKey, crypto::Block{}, bytes.subspan(size_t(p), size_t(n)), plain);
    const bool good = plain[0] == kFiller && plain[1] == kFiller;
    if (good) std::copy_n(plain.begin(), n, bytes.begin() + p);
    crypto::wipe(plain);
    return good;
}

// Readable telegrams and where their records lie: the start and how far before the end they stop.
struct Records {
    bool readable = false;
    int from = -1;     // -1: readable, but nothing to decode
    int lastLess = 0;  // last index = n + g - lastLess
};

Records recordsOf(const Bytes& t)
{
    int m = -1;
    const Layout l = layoutOf(t, m);
    const int md = mode(t, l);
    const bool plainOr5 = md == 0 || (md == 5 && t.fillerAt(l.data));
    switch (t[10]) {
    case kCiShort: return plainOr5 ? Records{true, 15, 17} : Records{};
    case kCiLong: return t.fillerAt(23) ? Records{true, 23, 25} : Records{};
    case kCiEll:
        if (m >= 0) {
            if (l.ci == kCiShort && t.fillerAt(m + 21)) return {true, m + 21, m + 23};
            if (l.ci == kCiLong && t.fillerAt(m + 29)) return {true, m + 29, m + 31};
            return {};
        }
        if (l.ci == kCiNone) return {true, 14, 16};
        if (l.ci == kCiShort && plainOr5) return {true, 18, 20};
        if (l.ci == kCiLong && plainOr5) return {true, 26, 28};
        return {};
    case kCiEllLong:
        if (t[19] == kCiAfl) return t.fillerAt(t[14] + 21) ? Records{true, -1, 0} : Records{};
        if (l.ci == kCiNone) return {true, 20, 22};
        if (l.ci == kCiShort && plainOr5) return {true, 24, 26};
        if (l.ci == kCiLong && plainOr5) return {true, 32, 34};
        return {};
    default: return {};
    }
}

int8_t rssiOf(int b, RadioModule module)
{
    if (module == RadioModule::Telit) return int8_t(-b - 2);
    return int8_t(int8_t(b) / 2 + 1);
}

} // namespace

bool isRadioTelegram(const QByteArray& datagram, RadioModule module)
{
    if (datagram.isEmpty()) return false;
    return datagram.size() == uint8_t(datagram[0]) + (module == RadioModule::Telit ? 3 : 1);
}

int Find_Wireless_Slave(const std::vector<TSlave_wMBus>& meters, uint16_t manufacturer, uint32_t address,
                        uint8_t version, uint8_t deviceType)
{
    const auto it = std::find_if(meters.begin(), meters.end(), [&](const TSlave_wMBus& s) {
        return s.ALA_Manufacturer == manufacturer && s.ALA_Address == address && s.ALA_Version == version
               && s.ALA_DeviceType == deviceType;
    });
    return it == meters.end() ? -1 : int(it - meters.begin());
}

int Decode_Wireless_Frame(std::vector<TSlave_wMBus>& meters, std::span<const uint8_t> telegram, RadioModule module,
                          crypto::CbcDecryptor& aes, const QDateTime& now)
{
    // A copy to decrypt in; no telegram is longer than its one-byte L field and the module's tail.
    std::array<uint8_t, 256 + 3> buffer;
    const size_t size = std::min(telegram.size(), buffer.size());
    std::copy_n(telegram.begin(), size, buffer.begin());
    const std::span<uint8_t> bytes(buffer.data(), size);
    const Bytes t(bytes);
    const int ci = t[10];
    const bool sameLayers = ci == kCiShort || ci == kCiEll || ci == kCiEllLong;
    if (!t.holds(0, sameLayers ? 11 : 19)) return -1;

    const uint16_t llaManufacturer = t.u16(2);
    const uint32_t llaAddress = t.u32(4);
    const uint16_t manufacturer = sameLayers ? llaManufacturer : t.u16(15);
    const uint32_t address = sameLayers ? llaAddress : t.u32(11);
    const uint8_t version = uint8_t(sameLayers ? t[8] : t[17]);
    const uint8_t deviceType = uint8_t(sameLayers ? t[9] : t[18]);
    const int8_t rssi = rssiOf(t[t.size() - 1], module);
    int index = Find_Wireless_Slave(meters, manufacturer, address, version, deviceType);
    if (index < 0) {
        TSlave_wMBus& heard = meters.emplace_back();
        heard.Message_Type = uint8_t(t[1]);
        heard.LLA_Manufacturer = llaManufacturer;
        heard.LLA_Manu_str = Trova_Man(llaManufacturer);
        heard.LLA_Address = llaAddress;
        heard.LLA_Version = uint8_t(t[8]);
        heard.LLA_DeviceType = uint8_t(t[9]);
        heard.ALA_Manufacturer = manufacturer;
        heard.ALA_Manu_str = Trova_Man(manufacturer);
        heard.ALA_Address = address;
        heard.ALA_Version = version;
        heard.ALA_DeviceType = deviceType;
        heard.RSSI = rssi;
        index = int(meters.size()) - 1;
    }
    TSlave_wMBus& meter = meters[size_t(index)];
    if (meter.Enable_Key) {
        decryptMode5(bytes, meter.Key, aes);
        const bool accepted = decryptMode7(bytes, meter.Key, aes);
        if (!accepted) {
            crypto::wipe(bytes);
            return index;
        }
    }
    meter.Cancel_Var();
    meter.DateTime = now;
    meter.RSSI = rssi;
    const Records r = recordsOf(t);
    meter.Cripted = !r.readable;
    const int g = module == RadioModule::Telit ? -1 : 0;
    // The telegram's own bytes end here; the module's tail after them is no record data.
    const int end = t.size() + g - 1;
    if (r.readable && r.from >= 0 && r.from < end) {
        const int last = t.size() + g - r.lastLess;
        Decode_Data_Records(meter.List_Var, last, std::span<const uint8_t>(bytes).subspan(size_t(r.from), size_t(end - r.from)),
                            true);
    }
    crypto::wipe(bytes);
    return index;
}

} // namespace mbus
