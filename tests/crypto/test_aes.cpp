// AES-128 CMAC (RFC 4493 examples) and CBC decryption (SP 800-38A F.2.2), with the size rules.
#include "crypto/aes.h"

#include <gtest/gtest.h>

namespace {

using namespace crypto;

// Reads two digits per byte and stops at the end of the text, so a single digit left over is
// dropped. A pair that does not start as a hex number makes std::stoi throw.
std::vector<uint8_t> hex(const char* text)
{
    std::vector<uint8_t> out;
    for (const char* p = text; p[0] && p[1]; p += 2) out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

// The text must give at least kBlock bytes: the span is made from a bare pointer and does not
// check the length.
Key keyOf(const char* text)
{
    const std::vector<uint8_t> b = hex(text);
    return Key(std::span<const uint8_t, kBlock>(b.data(), kBlock));
}

// A shorter text leaves the remaining bytes zero; a longer one would be copied past the end of the
// block.
Block blockOf(const char* text)
{
    Block out{};
    const std::vector<uint8_t> b = hex(text);
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

const Key kKey = keyOf("2b7e151628aed2a6abf7158809cf4f3c");
// Four blocks of 16 bytes. The CMAC tests take prefixes of it, and its first two blocks are the
// plain text expected from kCipher.
const std::vector<uint8_t> kMessage = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

// The whole message is passed each time and the count picks the prefix. The counts cover an empty
// message, one full block, a partial last block (40 = 2 x 16 + 8) and four full blocks; CMAC
// treats a full last block differently from a padded one.
TEST(Cmac, Rfc4493Examples)
{
    const struct {
        uint32_t count;
        const char* tag;
    } cases[] = {
        {0, "bb1d6929e95937287fa37d129b756746"},
        {16, "070a16b46b4d4144f79bdd9dd04a287c"},
        {40, "dfa66747de9ae63030ca32611497c827"},
        {64, "51f0bebf7e3b9d92fc49741779363cfe"},
    };
    for (const auto& c : cases) EXPECT_EQ(Compute_AES_CMAC(kMessage, c.count, kKey), blockOf(c.tag)) << c.count;
}

TEST(Cmac, SourceShorterThanCountIsRefused)
{
    EXPECT_THROW(Compute_AES_CMAC(std::span(kMessage).first(15), 16, kKey), EAESError);
}

const Block kIv = blockOf("000102030405060708090a0b0c0d0e0f");
// Two blocks. In CBC the first ciphertext block is the IV of the second, which lets tests decrypt
// the second block alone.
const std::vector<uint8_t> kCipher = hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");

TEST(Cbc, Sp80038aExample)
{
    std::vector<uint8_t> plain;
    Decrypt_AES_CBC(kCipher, 0, 0, kKey, plain, kIv);
    EXPECT_EQ(plain, std::vector<uint8_t>(kMessage.begin(), kMessage.begin() + 32));
}

TEST(Cbc, CountAndPosition)
{
    // Count 0 takes the whole source whatever the position; a count takes what follows the position.
    std::vector<uint8_t> whole, first, tail;
    Decrypt_AES_CBC(kCipher, 16, 0, kKey, whole, kIv);
    EXPECT_EQ(whole.size(), 32u);
    Decrypt_AES_CBC(kCipher, 0, 16, kKey, first, kIv);
    EXPECT_EQ(first, hex("6bc1bee22e409f96e93d7e117393172a"));
    // The second block under the first ciphertext block as IV; a count beyond the end is cut.
    Block iv{};
    std::copy(kCipher.begin(), kCipher.begin() + 16, iv.begin());
    Decrypt_AES_CBC(kCipher, 16, 100, kKey, tail, iv);
    EXPECT_EQ(tail, hex("ae2d8a571e03ac9c9eb76fac45af8e51"));
}

// One decryptor for every message: keys changing and coming back, each message's own IV, in place.
TEST(Cbc, OneDecryptorAcrossKeysAndIvs)
{
    // Kept outside the loop so that state left by one message would show up in the next. The
    // second round returns to kKey after the other key was used.
    CbcDecryptor d;
    const Key other = keyOf("000102030405060708090a0b0c0d0e0f");
    Block secondIv{};
    std::copy(kCipher.begin(), kCipher.begin() + 16, secondIv.begin());
    const std::vector<uint8_t> expected(kMessage.begin(), kMessage.begin() + 32);
    for (int round = 0; round < 2; ++round) {
        std::vector<uint8_t> out(32);
        d.decrypt(kKey, kIv, kCipher, out);
        EXPECT_EQ(out, expected) << round;
        d.decrypt(kKey, secondIv, std::span(kCipher).subspan(16), std::span(out).first(16));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16), hex("ae2d8a571e03ac9c9eb76fac45af8e51")) << round;
        d.decrypt(other, kIv, kCipher, out);
        EXPECT_NE(out, expected) << round;
        // Source and output are the same buffer. Each ciphertext block is still needed for the
        // block after it, so it must not be lost when the plain text overwrites it.
        std::vector<uint8_t> inPlace = kCipher;
        d.decrypt(kKey, kIv, inPlace, inPlace);
        EXPECT_EQ(inPlace, expected) << round;
    }
}

TEST(Cbc, SizesThatAreNoBlocks)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> seventeen(17, 0);
    try {
        Decrypt_AES_CBC(seventeen, 0, 0, kKey, out, kIv);
        // Reached when nothing was thrown; without it a missing error would pass unnoticed.
        FAIL() << "no error";
    } catch (const EAESError& e) {
        EXPECT_STREQ(e.what(), "Invalid buffer size for decryption");
    }
    // A refused size leaves the output empty.
    EXPECT_TRUE(out.empty());
    EXPECT_THROW(Decrypt_AES_CBC(kCipher, 8, 100, kKey, out, kIv), EAESError);  // 24 bytes left
    // Nothing to decrypt is not an error: an empty source, and a position exactly at the end (32
    // of 32), both give an empty output.
    Decrypt_AES_CBC({}, 0, 0, kKey, out, kIv);
    Decrypt_AES_CBC(kCipher, 32, 16, kKey, out, kIv);
    EXPECT_TRUE(out.empty());
}

} // namespace
