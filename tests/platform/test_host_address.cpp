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

// Four decimal parts, whatever zeros lead them; no other writing of a number is an IPv4 text.
TEST(HostAddress, Ipv4TextsAreReadInDecimal)
{
    const struct {
        const char* text;
        const char* dotted;  // nullptr: none
    } cases[] = {
        {"192.168.2.205", "192.168.2.205"}, {"010.001.002.003", "10.1.2.3"}, {" 10 . 0 . 0 . 1 ", "10.0.0.1"},
        {"+1.2.3.4", "1.2.3.4"},            {"-0.2.3.4", "0.2.3.4"},        {"0177.0.0.1", "177.0.0.1"},
        {"256.1.1.1", nullptr},             {"1.2.3", nullptr},             {"1.2.3.4.5", nullptr},
        {"0x7f.0.0.1", nullptr},            {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> dotted = platform::dottedIpv4(QString::fromLatin1(c.text));
        EXPECT_EQ(dotted.has_value(), c.dotted != nullptr) << c.text;
        if (c.dotted) {
            EXPECT_EQ(*dotted, QString::fromLatin1(c.dotted)) << c.text;
        }
    }
}

// Only texts the resolver settles without a name server: numbers, the hosts file, blanks in a name.
TEST(HostAddress, ResolvesAsTheSystemDoes)
{
    const struct {
        const char* host;
        const char* address;  // nullptr: none
    } cases[] = {
        {"127.0.0.5", "127.0.0.5"}, {" 127.0.0.5 ", "127.0.0.5"}, {"127.000.000.010", "127.0.0.10"},
        {"localhost", "127.0.0.1"}, {"no such host", nullptr},     {"", nullptr},
        // the system's other writings of a number (fewer parts, octal, hexadecimal) name no host
        {"127.1", nullptr},         {"0177.1", nullptr},      {"0x7f.0.0.1", nullptr},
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
