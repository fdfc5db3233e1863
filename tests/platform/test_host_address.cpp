#include "platform/host_address.h"

#include <gtest/gtest.h>

namespace {

TEST(HostAddress, SameHostComparesAddressesNotTheirWriting)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "::ffff:127.0.0.1", true},
        {"::FFFF:7f00:1", "127.0.0.1", true},
        {"::1", "0:0:0:0:0:0:0:1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"::1", "127.0.0.1", false},
        {"::127.0.0.1", "127.0.0.1", false},  // IPv4-compatible is not IPv4-mapped
        {"device", "device", true},           // not addresses: as written
        {"device", "Device", false},
        {"", "0.0.0.0", false},
        {"127.0.0.1 ", "127.0.0.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::sameHost(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(platform::sameHost(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), c.same) << c.b << " / " << c.a;
    }
}

} // namespace
