#pragma once
// A converter as the updater sees it: the application port, the boot loader on its boot ports,
// a sparse flash, and faults to inject. Pure logic: a datagram in, an optional datagram out.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace devsim {

enum class Chip { Old, MK64, MK6X, ESP32, STM32, IMXRT };

// Flash contents per memory space (0: the ASCII requests, 1 and up: the binary memory types).
class Flash {
public:
    static constexpr uint64_t kPage = 4096;
    uint8_t get(int space, uint64_t address) const;
    std::vector<uint8_t> read(int space, uint64_t address, size_t n) const;
    void write(int space, uint64_t address, const std::vector<uint8_t>& bytes);
    // "space address hex" per page, in address order.
    QByteArray dump() const;
    static Flash parseDump(const QByteArray& text);
    bool empty() const { return pages_.empty(); }

private:
    std::map<std::pair<int, uint64_t>, std::array<uint8_t, kPage>> pages_;
};

struct Faults {
    bool silent = false;             // never answers
    int dropPercent = 0;             // share of replies not sent
    uint32_t seed = 1;
    int refuseWrites = 0;            // the first N writes are refused
    std::optional<uint64_t> corruptReadAt;  // a read over this address returns it with one bit flipped
    bool shortReplies = false;       // every reply cut to half its length
};

struct Config {
    Chip chip = Chip::Old;
    int bootVersion = 5;
    std::set<uint16_t> bootPorts = {2008, 2007};
    std::set<uint16_t> appPorts = {5000};
    QByteArray unlockText;
    bool startInBoot = false;
    bool applicationAnswers = true;  // the running application answers the status request
    Faults faults;
};

class Device {
public:
    explicit Device(Config config);

    // The answer to `request` arriving on local port `port`; none when the device stays silent.
    std::optional<QByteArray> handle(uint16_t port, const QByteArray& request);

    Flash& flash() { return flash_; }
    const Flash& flash() const { return flash_; }
    // The product-ID record: the ID's 4 bytes most significant first, then 0xFF.
    void setProductId(uint64_t address, uint32_t id);
    bool inBoot() const { return boot_; }
    int requests() const { return requests_; }

private:
    std::optional<QByteArray> answer(uint16_t port, const QByteArray& request);
    std::optional<QByteArray> application(const QByteArray& request);
    std::optional<QByteArray> bootLoader(const QByteArray& request);
    std::optional<QByteArray> ascii(const QByteArray& request);
    std::optional<QByteArray> binary(const QByteArray& request);
    std::optional<QByteArray> expansion(const QByteArray& request);
    QByteArray writeAt(uint64_t address, uint8_t command, const std::vector<uint8_t>& data);
    std::vector<uint8_t> readAt(int space, uint64_t address, size_t n) const;
    bool refuseThisWrite();
    QByteArray helloAnswer() const;

    Config config_;
    Flash flash_;
    bool boot_ = false;
    bool unlocked_ = false;
    bool sectorLoaded_ = false;
    uint64_t sectorBase_ = 0;
    std::vector<uint8_t> sector_;
    int writesSeen_ = 0;
    int requests_ = 0;
    std::mt19937 rng_;
};

} // namespace devsim
