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

// Only texts the resolver settles without a name server: numbers, the hosts file, blanks in a name.
TEST(HostAddress, ResolvesAsTheSystemDoes)
{
    const struct {
        const char* host;
        const char* address;  // nullptr: none
    } cases[] = {
        {"127.0.0.5", "127.0.0.5"}, {" 127.0.0.5 ", "127.0.0.5"}, {"127.1", "127.0.0.1"},
        {"localhost", "127.0.0.1"}, {"no such host", nullptr},     {"", nullptr},
    };
    for (const auto& c : cases) {
        QString error;
        const std::optional<QString> a = platform::resolveIpv4(QString::fromLatin1(c.host), &error);
        EXPECT_EQ(a.has_value(), c.address != nullptr) << c.host;
        if (c.address) {
            EXPECT_EQ(*a, QString::fromLatin1(c.address)) << c.host;
        } else {
            EXPECT_FALSE(error.isEmpty()) << c.host;
        }
    }
    EXPECT_FALSE(platform::resolveIpv4(QString::fromLatin1("127.0.0.1\0x", 11)));
}

} // namespace
