#pragma once
// AES-128 as the wireless meters use it: the CMAC of RFC 4493 and CBC decryption, on OpenSSL's
// libcrypto. Keys are wiped from memory when the object holding them goes.
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace crypto {

inline constexpr size_t kBlock = 16;
using Block = std::array<uint8_t, kBlock>;

inline constexpr const char* kInvalidSize = "Invalid buffer size for decryption";
inline constexpr const char* kShortSource = "Source shorter than the count";

struct EAESError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Sixteen key bytes that are cleared when they go, and never printed.
class Key {
public:
    Key() = default;
    explicit Key(std::span<const uint8_t, kBlock> bytes);
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    ~Key();
    const uint8_t* data() const { return bytes_.data(); }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    bool operator==(const Key&) const = default;

private:
    Block bytes_{};
};

// Clears bytes that held key material (a derived key, a plaintext copy of a key text).
void wipe(std::span<uint8_t> bytes);
// Clears the 64 KiB of stack below the caller, where the functions it called ran: a library that
// works through a buffer on its stack (pugixml's writer) leaves the text there when it returns.
void wipeStackBelow();

// The CMAC of source[0 .. count). A source shorter than count is refused (EAESError).
Block Compute_AES_CMAC(std::span<const uint8_t> source, uint32_t count, const Key& key);

// CBC decryption with one reused cipher context: the hot path of the wireless listener.
class CbcDecryptor {
public:
    CbcDecryptor();
    ~CbcDecryptor();
    CbcDecryptor(const CbcDecryptor&) = delete;
    CbcDecryptor& operator=(const CbcDecryptor&) = delete;
    // Decrypts `in` (a multiple of 16 bytes, else EAESError kInvalidSize) into `out` (the same size).
    void decrypt(const Key& key, const Block& iv, std::span<const uint8_t> in, std::span<uint8_t> out);

private:
    struct Context;
    Context* ctx_;
};

// Appends the plaintext to dest. Count 0: the whole source from its start; any other count: the
// smaller of count and the bytes after `position`, from there. An empty range writes nothing.
void Decrypt_AES_CBC(std::span<const uint8_t> source, size_t position, int count, const Key& key,
                     std::vector<uint8_t>& dest, const Block& iv);

} // namespace crypto
