// The wireless listener's hot path: 10,000 mode-5 telegrams of 10 keyed meters decrypted and
// decoded, against decrypting the same bytes with OpenSSL's AES-CBC alone (the cipher fetched once,
// one context keyed once with its padding off, the IV set per telegram).
#include "bench/support/cpu_time.h"
#include "mbus/wireless_telegram.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>


namespace {

constexpr int kTelegrams = 10000;
constexpr int kMeters = 10;
constexpr int kEncryptedAt = 18, kEncrypted = 32;

const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

std::array<uint8_t, 16> ivOf(const QByteArray& t)
{
    std::array<uint8_t, 16> iv{};
    for (int i = 0; i < 8; ++i) iv[size_t(i)] = uint8_t(t[2 + i]);
    std::fill(iv.begin() + 8, iv.end(), uint8_t(t[14]));
    return iv;
}

// A telegram in CI 8C, 7A, mode 5, two blocks: 2F 2F, a BCD volume, a flow temperature, fillers.
QByteArray telegram(int meter, int access)
{
    QByteArray t = QByteArray::fromHex("31442d2c00000000" "1b168c20017a00002005");
    t[4] = char(meter);
    t[14] = char(access);
    QByteArray plain = QByteArray::fromHex("2f2f0c1378563412025a2b01");
    plain += QByteArray(kEncrypted - plain.size(), '\x2F');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto iv = ivOf(t);
    QByteArray cipher(kEncrypted, '\0');
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, iv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, reinterpret_cast<uint8_t*>(cipher.data()), &n, reinterpret_cast<const uint8_t*>(plain.constData()), kEncrypted);
    EVP_CIPHER_CTX_free(ctx);
    return t + cipher + QByteArray::fromHex("0050");
}

struct Traffic {
    Traffic()
    {
        for (int i = 0; i < kTelegrams; ++i) telegrams.push_back(telegram(i % kMeters, i / kMeters));
        for (int m = 0; m < kMeters; ++m) {
            mbus::TSlave_wMBus s;
            s.ALA_Manufacturer = 0x2C2D;
            s.ALA_Address = uint32_t(m);
            s.ALA_Version = 0x1B;
            s.ALA_DeviceType = 0x16;
            s.Enable_Key = true;
            s.Key = crypto::Key(kKey);
            meters.push_back(s);
        }
    }
    std::vector<QByteArray> telegrams;
    std::vector<mbus::TSlave_wMBus> meters;
};

const Traffic& traffic()
{
    static const Traffic t;
    return t;
}

std::span<const uint8_t> bytes(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

// The floor: OpenSSL's AES-CBC keyed once, the IV set per telegram.
class PlainCbc {
public:
    PlainCbc()
    {
        EVP_DecryptInit_ex(ctx_, cipher_, nullptr, kKey, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
    }
    ~PlainCbc()
    {
        EVP_CIPHER_CTX_free(ctx_);
        EVP_CIPHER_free(cipher_);
    }
    void run(const Traffic& t)
    {
        for (const QByteArray& m : t.telegrams) {
            const auto iv = ivOf(m);
            int n = 0;
            EVP_DecryptInit_ex(ctx_, nullptr, nullptr, nullptr, iv.data());
            EVP_DecryptUpdate(ctx_, out_, &n, bytes(m).data() + kEncryptedAt, kEncrypted);
            benchmark::DoNotOptimize(out_);
        }
    }

private:
    EVP_CIPHER_CTX* ctx_ = EVP_CIPHER_CTX_new();
    EVP_CIPHER* cipher_ = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    uint8_t out_[kEncrypted];
};

// The listener's path: each telegram's meter found, decrypted and its records decoded.
struct Listener {
    explicit Listener(const Traffic& t) : meters(t.meters) {}
    void run(const Traffic& t)
    {
        for (const QByteArray& m : t.telegrams)
            benchmark::DoNotOptimize(mbus::Decode_Wireless_Frame(meters, bytes(m), mbus::RadioModule::Telit, aes, now));
    }
    bool decoded() const { return !meters[0].Cripted && meters[0].List_Var.size() == 24; }

    std::vector<mbus::TSlave_wMBus> meters;
    crypto::CbcDecryptor aes;
    const QDateTime now = QDateTime::currentDateTime();
};

void BM_DecryptOnly(benchmark::State& s)
{
    const Traffic& t = traffic();
    PlainCbc floor;
    for (auto _ : s) floor.run(t);
    s.SetItemsProcessed(s.iterations() * kTelegrams);
}
BENCHMARK(BM_DecryptOnly)->Unit(benchmark::kMillisecond);

void BM_DecryptAndDecode(benchmark::State& s)
{
    const Traffic& t = traffic();
    Listener path(t);
    for (auto _ : s) path.run(t);
    if (!path.decoded()) s.SkipWithError("telegrams not decoded");
    s.SetItemsProcessed(s.iterations() * kTelegrams);
}
BENCHMARK(BM_DecryptAndDecode)->Unit(benchmark::kMillisecond);

// Both, one after the other in every iteration: the ratio of their CPU times is the figure that must
// stay at 1.3 or below.
void BM_PathOverCbc(benchmark::State& s)
{
    const Traffic& t = traffic();
    PlainCbc floor;
    Listener path(t);
    s.counters["ratio"] = bench_support::cpuRatio(s, [&] { path.run(t); }, [&] { floor.run(t); });
    if (!path.decoded()) s.SkipWithError("telegrams not decoded");
}
BENCHMARK(BM_PathOverCbc)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
