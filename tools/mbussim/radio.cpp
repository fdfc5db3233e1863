/*
 * Builds the wireless meters' telegrams and plays the radio module's part in the set-up dialogue.
 * radioTelegram wraps one common payload in a link header, a body that depends on the security
 * mode, and the module's own tail. RadioGateway::answer compares each datagram as a whole with the
 * commands it knows and updates the forwarding state that the serving loop consults.
 */
#include "tools/mbussim/radio.h"

#include "crypto/aes.h"

#include <openssl/evp.h>

namespace mbussim {

namespace {
using mbus::RadioModule;
namespace gw = mbus::gateway;

constexpr uint16_t kManufacturer = 0x2C2D;  // "KAM"
constexpr uint8_t kVersion = 0x1B, kWaterMeter = 0x16;
constexpr int kBlocks = 2;

// The plain text must be whole 16-byte blocks, as payload() makes it. With padding off, the output
// is then as long as the input and the update call delivers all of it.
QByteArray encrypted(const uint8_t* key, const uint8_t* iv, const QByteArray& plain)
{
    QByteArray out(plain.size(), '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, reinterpret_cast<uint8_t*>(out.data()), &n, reinterpret_cast<const uint8_t*>(plain.constData()),
                      int(plain.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Low byte first: le(0x2C2D, 2) gives 2D 2C.
QByteArray le(uint32_t v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i) b += char(v >> (8 * i));
    return b;
}

// 2F 2F, the records, fillers up to two blocks.
QByteArray payload(uint32_t id)
{
    QByteArray p = QByteArray::fromHex("2f2f0c13");
    uint32_t bcd = 0;
    // Each decimal digit gets its own nibble, the last digit the lowest: id 12345678 becomes
    // 0x12345678, which le() writes as 78 56 34 12.
    for (int i = 0, v = int(id % 100000000); i < 8; ++i, v /= 10) bcd |= uint32_t(v % 10) << (4 * i);
    p += le(bcd, 4) + QByteArray::fromHex("025a2b01");
    // Twelve bytes are in use by now, so 20 fillers complete the 32.
    return p + QByteArray(16 * kBlocks - p.size(), '\x2F');
}
} // namespace

QByteArray radioTelegram(const RadioMeter& m, uint8_t access, RadioModule module)
{
    const QByteArray address = le(kManufacturer, 2) + le(m.id, 4) + char(kVersion) + char(kWaterMeter);
    QByteArray body;
    switch (m.security) {
    case Security::Plain:
        // A plain body takes only the ten record bytes, without the leading 2F 2F and the fillers.
        body = QByteArray::fromHex("7a") + char(access) + QByteArray::fromHex("000000") + payload(m.id).mid(2, 10);
        break;
    case Security::Mode5: {
        uint8_t iv[16];
        for (int i = 0; i < 8; ++i) iv[i] = uint8_t(address[i]);
        // The IV repeats the access number eight times after the address, so it must be the same
        // number that the header below carries.
        std::fill(iv + 8, iv + 16, access);
        body = QByteArray::fromHex("8c20") + char(access) + QByteArray::fromHex("7a") + char(access)
               + QByteArray::fromHex("002005") + encrypted(m.key.data(), iv, payload(m.id));
        break;
    }
    case Security::Mode7: {
        const QByteArray counter = le(access, 4);
        uint8_t input[16] = {0};
        for (int i = 0; i < 4; ++i) input[1 + i] = uint8_t(counter[i]);
        for (int i = 0; i < 4; ++i) input[5 + i] = uint8_t(m.id >> (8 * i));
        std::fill(input + 9, input + 16, 0x07);
        // The counter and the id are part of the CMAC input, so each counter value gives the meter
        // another encryption key.
        const crypto::Block kenc = crypto::Compute_AES_CMAC(input, sizeof input, crypto::Key(m.key));
        const uint8_t zero[16] = {0};
        const QByteArray afl = QByteArray::fromHex("002c05") + counter + QByteArray(8, '\xA0');
        body = QByteArray::fromHex("8c20") + char(access) + QByteArray::fromHex("90") + char(afl.size()) + afl
               + QByteArray::fromHex("7a") + char(access) + QByteArray::fromHex("00200710")
               + encrypted(kenc.data(), zero, payload(m.id));
        break;
    }
    }
    QByteArray t = char(0) + QByteArray::fromHex("44") + address + body;
    // L is set once the size is known and does not count itself: a plain telegram of 25 bytes gets
    // 24, or 25 with the RadioCrafts tail.
    t[0] = char(t.size() - 1);
    // Telit adds two bytes (the last the signal strength), RadioCrafts one that its L field counts.
    if (module == RadioModule::Telit) return t + QByteArray::fromHex("0050");
    t[0] = char(t.size());
    return t + char(0xB0);
}

std::optional<QByteArray> RadioGateway::answer(const QByteArray& r)
{
    if (r == gw::EnableConfiguration) return gw::ConfigurationEnabled;
    if (r == gw::DisableConfiguration) {
        forwarding_ = false;
        return gw::ConfigurationDisabled;
    }
    if (r == gw::TypeRadioModule) return module_ == RadioModule::Telit ? gw::TelitModule : gw::RadioCraftsModule;
    if (module_ == RadioModule::Telit) {
        if (r == "+++") forwarding_ = false;
        if (r == "ATO\r") forwarding_ = true;
        if (r == "ATS460=5\r") ++keys_;
        return QByteArray("OK\r");
    }
    if (r.size() == 1 && r[0] == '\0') forwarding_ = false;
    if (r == "X") {
        forwarding_ = true;
        // No answer here: the module goes straight to forwarding without a prompt.
        return std::nullopt;
    }
    if (r == "K") ++keys_;
    if (r == "0") return QByteArray(256, '\0') + '>';
    return QByteArray(">");
}

} // namespace mbussim
