#include "crypto/aes.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <algorithm>
#include <cstring>
#include <memory>

namespace crypto {

namespace {
[[noreturn]] void fail(const char* what) { throw EAESError(what); }

struct MacDeleter {
    void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
// to ^= from, sixteen bytes.
void xorBlock(uint8_t* to, const uint8_t* from)
{
    uint64_t a[2], b[2];
    std::memcpy(a, to, kBlock);
    std::memcpy(b, from, kBlock);
    a[0] ^= b[0];
    a[1] ^= b[1];
    std::memcpy(to, a, kBlock);
}
} // namespace

Key::Key(std::span<const uint8_t, kBlock> bytes)
{
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

Key::~Key()
{
    wipe(bytes_);
}

void wipe(std::span<uint8_t> bytes)
{
    OPENSSL_cleanse(bytes.data(), bytes.size());
}

// Never inlined, so its frame begins where the caller's callees began; the cleanse is never dropped.
[[gnu::noinline]] void wipeStackBelow()
{
    uint8_t dead[64 * 1024];
    OPENSSL_cleanse(dead, sizeof dead);
}

Block Compute_AES_CMAC(std::span<const uint8_t> source, uint32_t count, const Key& key)
{
    if (source.size() < count) fail(kShortSource);
    const std::unique_ptr<EVP_MAC, MacDeleter> mac(EVP_MAC_fetch(nullptr, "CMAC", nullptr));
    if (!mac) fail("CMAC not available");
    const std::unique_ptr<EVP_MAC_CTX, MacDeleter> ctx(EVP_MAC_CTX_new(mac.get()));
    char cipher[] = "AES-128-CBC";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0),
                                 OSSL_PARAM_construct_end()};
    Block tag{};
    size_t length = 0;
    if (!ctx || !EVP_MAC_init(ctx.get(), key.data(), kBlock, params)
        || !EVP_MAC_update(ctx.get(), source.data(), count)
        || !EVP_MAC_final(ctx.get(), tag.data(), &length, tag.size()) || length != kBlock)
        fail("CMAC failed");
    return tag;
}

// The blocks are deciphered in ECB mode and chained here: a context that keeps its key needs no
// re-initialisation per message, which in OpenSSL 3 goes through its parameter path (the IV length,
// the padding) and costs more than the deciphering. The cipher is fetched once, the padding turned off
// once (re-keying keeps it), and a key met again keeps its schedule.
struct CbcDecryptor::Context {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    bool keyed = false;
    bool unpadded = false;
    Key key;
    ~Context()
    {
        EVP_CIPHER_CTX_free(ctx);  // clears the expanded key
        EVP_CIPHER_free(cipher);
    }
    bool use(const Key& k)
    {
        if (keyed && key == k) return true;
        keyed = ctx && cipher && EVP_DecryptInit_ex(ctx, cipher, nullptr, k.data(), nullptr);
        key = k;
        if (keyed && !unpadded) unpadded = EVP_CIPHER_CTX_set_padding(ctx, 0);
        return keyed && unpadded;
    }
};

CbcDecryptor::CbcDecryptor() : ctx_(new Context) {}

CbcDecryptor::~CbcDecryptor()
{
    delete ctx_;
}

void CbcDecryptor::decrypt(const Key& key, const Block& iv, std::span<const uint8_t> in, std::span<uint8_t> out)
{
    if (in.size() % kBlock != 0 || in.size() > size_t(INT32_MAX)) fail(kInvalidSize);
    if (out.size() < in.size()) fail("Output shorter than the input");
    if (in.empty()) return;
    // Chaining reads the cipher blocks after the deciphering has written: in place, from a copy.
    std::vector<uint8_t> copy;
    if (in.data() < out.data() + in.size() && out.data() < in.data() + in.size()) {
        copy.assign(in.begin(), in.end());
        in = copy;
    }
    int written = 0;
    if (!ctx_->use(key) || !EVP_DecryptUpdate(ctx_->ctx, out.data(), &written, in.data(), int(in.size()))
        || size_t(written) != in.size())
        fail("Decryption failed");
    xorBlock(out.data(), iv.data());
    for (size_t i = kBlock; i < in.size(); i += kBlock) xorBlock(out.data() + i, in.data() + i - kBlock);
}

void Decrypt_AES_CBC(std::span<const uint8_t> source, size_t position, int count, const Key& key,
                     std::vector<uint8_t>& dest, const Block& iv)
{
    size_t from = 0, size = source.size();
    if (count != 0) {
        from = std::min(position, source.size());
        size = std::min(size_t(std::max(count, 0)), source.size() - from);
    }
    if (size == 0) return;
    if (size % kBlock != 0) fail(kInvalidSize);
    const size_t at = dest.size();
    dest.resize(at + size);
    CbcDecryptor d;
    d.decrypt(key, iv, source.subspan(from, size), std::span<uint8_t>(dest).subspan(at));
}

} // namespace crypto
