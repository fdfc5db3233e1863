#include "crypto/aes.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <algorithm>
#include <memory>

namespace crypto {

namespace {
[[noreturn]] void fail(const char* what) { throw EAESError(what); }

struct MacDeleter {
    void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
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

// The cipher is fetched once, and a key met again keeps its schedule: only the IV is set anew.
struct CbcDecryptor::Context {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    bool keyed = false;
    Key key;
    ~Context()
    {
        EVP_CIPHER_CTX_free(ctx);  // clears the expanded key
        EVP_CIPHER_free(cipher);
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
    int written = 0, last = 0;
    const bool sameKey = ctx_->keyed && ctx_->key == key;
    const bool init = sameKey ? EVP_DecryptInit_ex(ctx_->ctx, nullptr, nullptr, nullptr, iv.data())
                              : EVP_DecryptInit_ex(ctx_->ctx, ctx_->cipher, nullptr, key.data(), iv.data());
    ctx_->keyed = init;
    ctx_->key = key;
    if (!ctx_->ctx || !ctx_->cipher || !init || !EVP_CIPHER_CTX_set_padding(ctx_->ctx, 0)
        || !EVP_DecryptUpdate(ctx_->ctx, out.data(), &written, in.data(), int(in.size()))
        || !EVP_DecryptFinal_ex(ctx_->ctx, out.data() + written, &last))
        fail("Decryption failed");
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
