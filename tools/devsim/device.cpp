/*
 * Simulates a device that is updated over the network: a request and its port go in, and a reply,
 * or nothing, comes out. Device::handle passes each request through answer, which picks the
 * running application or the boot loader by port and by the boot_ flag, and then applies the
 * configured faults to the reply. The boot loader tells three request forms apart, binary,
 * expansion and plain hex text, and all of them read or write one paged Flash, split into numbered
 * spaces. Wide-address chips can also be written through a sector copy held in memory, which has
 * to be loaded, changed and saved in that order.
 */
#include "tools/devsim/device.h"

#include <QList>
#include <algorithm>

namespace devsim {

namespace {

// Has to stay a power of two, since kSector - 1 serves as a bit mask for finding a sector's start.
constexpr uint64_t kSector = 0x20000;

// Takes upper-case digits only; a lower-case "a" gives -1, and so makes the whole field invalid.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Gives nothing when the text ends before the field does or holds a non-digit, so callers can
// parse first and check all fields together afterwards.
std::optional<uint64_t> hexNumber(const QByteArray& text, qsizetype at, qsizetype digits)
{
    if (at + digits > text.size()) return std::nullopt;
    uint64_t v = 0;
    for (qsizetype i = at; i < at + digits; ++i) {
        const int d = hexValue(text[i]);
        if (d < 0) return std::nullopt;
        v = v * 16 + uint64_t(d);
    }
    return v;
}

// Needs at least 2 * n characters from `at`; further ones are ignored, so a caller that wants an
// exact length checks it itself.
std::optional<std::vector<uint8_t>> hexBytes(const QByteArray& text, qsizetype at, size_t n)
{
    if (at + qsizetype(2 * n) > text.size()) return std::nullopt;
    std::vector<uint8_t> out(n);
    const char* p = text.constData() + at;
    for (size_t i = 0; i < n; ++i) {
        const int hi = hexValue(p[2 * i]), lo = hexValue(p[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = uint8_t(hi * 16 + lo);
    }
    return out;
}

QByteArray toHex(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QByteArray out(qsizetype(bytes.size() * 2), Qt::Uninitialized);
    char* p = out.data();
    for (uint8_t b : bytes) {
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 0xF];
    }
    return out;
}

const QByteArray kOk = "O.K.";
const QByteArray kRefused = "ERR";

} // namespace

uint8_t Flash::get(int space, uint64_t address) const
{
    // A page exists only once something was written to it; anything else reads as 0xFF, like
    // erased flash.
    const auto it = pages_.find({space, address / kPage});
    return it == pages_.end() ? 0xFF : it->second[address % kPage];
}

std::vector<uint8_t> Flash::read(int space, uint64_t address, size_t n) const
{
    std::vector<uint8_t> out(n, 0xFF);
    for (size_t done = 0; done < n;) {
        const uint64_t a = address + done;
        // Each run ends at a page border or at the end of the request, whichever comes first, so a
        // range may span pages that exist and pages that don't.
        const size_t run = std::min<size_t>(n - done, size_t(kPage - a % kPage));
        const auto it = pages_.find({space, a / kPage});
        if (it != pages_.end()) std::copy_n(it->second.begin() + qsizetype(a % kPage), run, out.begin() + qsizetype(done));
        done += run;
    }
    return out;
}

void Flash::write(int space, uint64_t address, const std::vector<uint8_t>& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const uint64_t a = address + done;
        const size_t run = std::min<size_t>(bytes.size() - done, size_t(kPage - a % kPage));
        auto [it, fresh] = pages_.try_emplace({space, a / kPage});
        // A new page starts as 0xFF throughout, so the bytes around a short write still read as
        // unwritten.
        if (fresh) it->second.fill(0xFF);
        std::copy_n(bytes.begin() + qsizetype(done), run, it->second.begin() + qsizetype(a % kPage));
        done += run;
    }
}

// One line per page: space in decimal, start address in hex, contents in hex. parseDump relies on
// exactly these three parts with single spaces between them.
QByteArray Flash::dump() const
{
    QByteArray out;
    for (const auto& [key, page] : pages_) {
        out += QByteArray::number(key.first) + ' ' + QByteArray::number(key.second * kPage, 16) + ' ';
        out += QByteArray(reinterpret_cast<const char*>(page.data()), qsizetype(page.size())).toHex() + '\n';
    }
    return out;
}

Flash Flash::parseDump(const QByteArray& text)
{
    Flash f;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Skips the empty piece after the last newline, along with any line not made of three
        // parts.
        if (parts.size() != 3) continue;
        const QByteArray bytes = QByteArray::fromHex(parts[2]);
        f.write(parts[0].toInt(), parts[1].toULongLong(nullptr, 16),
                std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    return f;
}

// The initialisers read config_ because the parameter has already been moved from; config_ must
// therefore be declared ahead of boot_ and rng_.
Device::Device(Config config) : config_(std::move(config)), boot_(config_.startInBoot), rng_(config_.faults.seed)
{
}

void Device::setProductId(uint64_t address, uint32_t id)
{
    std::vector<uint8_t> record(128, 0xFF);
    // High byte first: id 3004 (0x0BBC) is stored as 00 00 0B BC, and the other 124 bytes of the
    // record stay 0xFF.
    for (int i = 0; i < 4; ++i) record[size_t(i)] = uint8_t(id >> (24 - 8 * i));
    flash_.write(0, address, record);
}

std::optional<QByteArray> Device::handle(uint16_t port, const QByteArray& request)
{
    ++requests_;
    // The request takes full effect before any fault is applied, so a write whose reply is then
    // lost has still changed the flash.
    std::optional<QByteArray> reply = answer(port, request);
    const Faults& f = config_.faults;
    if (!reply || f.silent) return std::nullopt;
    // The generator is drawn from only when there is a reply to lose, so equal seeds and equal
    // requests lose the same replies.
    if (f.dropPercent > 0 && int(rng_() % 100) < f.dropPercent) return std::nullopt;
    if (f.shortReplies) reply->truncate(reply->size() / 2);
    return reply;
}

std::optional<QByteArray> Device::answer(uint16_t port, const QByteArray& request)
{
    if (config_.appPorts.count(port)) return application(request);
    if (config_.bootPorts.count(port) && boot_) return bootLoader(request);
    return std::nullopt;
}

std::optional<QByteArray> Device::application(const QByteArray& request)
{
    // The explicit length is needed because the request contains zero bytes, which would end a
    // plain string literal.
    if (request == QByteArray("\x02\x00\x00", 3)) {
        boot_ = true;  // restarts into the boot loader
        unlocked_ = false;
        return std::nullopt;
    }
    if (boot_) return std::nullopt;  // no application runs
    if (request == "READSTATUS") {
        if (!config_.applicationAnswers) return std::nullopt;
        return QByteArray("STATUS RUN");
    }
    // Here these are acknowledged without touching the flash; in the boot loader an "IOW." request
    // does write.
    if (request.startsWith("IOE.") || request.startsWith("IOD.") || request.startsWith("IOW.")) return kOk;
    return std::nullopt;
}

QByteArray Device::helloAnswer() const
{
    // Always two digits, so the positions below hold: 7 gives "07" and 112 gives "12".
    const QByteArray version = QByteArray::number(config_.bootVersion % 100).rightJustified(2, '0');
    switch (config_.chip) {
    case Chip::MK64: return "BOOT_MK64 SIMULATED LOADER " + version;  // version at bytes 27 and 28
    case Chip::MK6X: return "BOOT_MK6X SIMULATED " + version;         // version at bytes 20 and 21
    case Chip::ESP32: return "BOOT_ESP32";
    case Chip::STM32: return "BOOT_STM32";
    case Chip::IMXRT: return "BOOT_IMXRT";
    case Chip::Old: break;
    }
    return "BOOT_K20";
}

std::optional<QByteArray> Device::bootLoader(const QByteArray& request)
{
    if (!request.isEmpty() && uint8_t(request[0]) == 0x14) return binary(request);
    if (request.startsWith("IOW.")) return expansion(request);
    if (!config_.unlockText.isEmpty() && request == config_.unlockText) {
        unlocked_ = true;
        return config_.chip == Chip::ESP32 ? kOk : QByteArray("PROGRAMMAZIONE O.K.");
    }
    return ascii(request);
}

// Counts as it answers, so call it once per write and after the other checks. With refuseWrites at
// 2, the first two otherwise acceptable writes fail and the third succeeds.
bool Device::refuseThisWrite()
{
    return writesSeen_++ < config_.faults.refuseWrites;
}

std::vector<uint8_t> Device::readAt(int space, uint64_t address, size_t n) const
{
    std::vector<uint8_t> bytes = flash_.read(space, address, n);
    const auto& c = config_.faults.corruptReadAt;
    // Flips the lowest bit in the returned copy only; the flash keeps the right value, and each
    // read covering that address shows the same error.
    if (space == 0 && c && *c >= address && *c < address + n) bytes[size_t(*c - address)] ^= 0x01;
    return bytes;
}

QByteArray Device::writeAt(uint64_t address, uint8_t command, const std::vector<uint8_t>& data)
{
    // These three chips take writes only after the unlock text, and a restart through the
    // application locks them again.
    const bool chip = config_.chip == Chip::ESP32 || config_.chip == Chip::STM32 || config_.chip == Chip::IMXRT;
    if (chip && !unlocked_) return kRefused;
    // The protected areas take only command 0x0B.
    const bool newBoot = config_.chip == Chip::MK64 || config_.chip == Chip::MK6X;
    if (command == 0x02 && newBoot && address >= 0x78000) return kRefused;
    if (command == 0x02 && config_.chip == Chip::Old && address >= 0x70000 && address <= 0x77FFF) return kRefused;
    if (refuseThisWrite()) return kRefused;
    flash_.write(0, address, data);
    return kOk;
}

std::optional<QByteArray> Device::ascii(const QByteArray& r)
{
    // "00001000030010" means the same in both layouts: command 0x03 at address 0x1000 for 0x10
    // bytes, answered with 32 hex characters.
    const bool wide = config_.chip == Chip::STM32 || config_.chip == Chip::IMXRT;
    // Both layouts have a 14-character head: [type 2] address 6 | address 8, command 2, length 4.
    const auto address = wide ? hexNumber(r, 0, 8) : hexNumber(r, 2, 6);
    const auto command = hexNumber(r, 8, 2);
    const auto length = hexNumber(r, 10, 4);
    if (!address || !command || !length || (!wide && !hexNumber(r, 0, 2))) return kRefused;
    const size_t n = size_t(*length);
    switch (*command) {
    case 0x50: return helloAnswer();
    case 0x42: return std::nullopt;
    case 0x41:
        // From here on the boot ports stay silent and the application ports answer.
        boot_ = false;
        return std::nullopt;
    case 0x03: return toHex(readAt(0, *address, n));
    case 0x05:
        if (!wide) return kRefused;
        // Rounds down to the sector start: 0x8034567 gives 0x8020000.
        sectorBase_ = *address & ~(kSector - 1);
        sector_ = flash_.read(0, sectorBase_, kSector);
        sectorLoaded_ = true;
        return QByteArray("SETTORE COPIATO");
    case 0x06:
        // Saves only into the sector that was loaded. The copy is used up by this, so another
        // round of changes starts with command 0x05 again.
        if (!wide || !sectorLoaded_ || (*address & ~(kSector - 1)) != sectorBase_) return kRefused;
        flash_.write(0, sectorBase_, sector_);
        sectorLoaded_ = false;
        return QByteArray("SETTORE SALVATO");
    default: break;
    }
    // A write: the data, then their XOR; the closing-record reset alone comes without XOR.
    const qsizetype dataChars = r.size() - 14;
    // With n = 4, either 8 characters of data or 10 with the XOR are accepted.
    if (dataChars != qsizetype(2 * n) && dataChars != qsizetype(2 * n + 2)) return kRefused;
    const auto data = hexBytes(r, 14, n);
    if (!data) return kRefused;
    if (dataChars == qsizetype(2 * n + 2)) {
        uint8_t x = 0;
        for (uint8_t b : *data) x ^= b;
        // Data 01 02 04 needs "07" here. A check field that isn't hex compares unequal to x and is
        // refused as well.
        if (hexNumber(r, 14 + qsizetype(2 * n), 2) != x) return kRefused;
    }
    if (*command == 0x07) {
        // For this command the address is an offset into the sector copy: 0x1FFF0 with 0x10 bytes
        // just fits, one byte more is refused. The flash itself changes only on command 0x06.
        if (!wide || !sectorLoaded_ || !unlocked_ || *address + n > kSector) return kRefused;
        if (refuseThisWrite()) return kRefused;
        std::copy(data->begin(), data->end(), sector_.begin() + qsizetype(*address));
        return kOk;
    }
    return writeAt(*address, uint8_t(*command), *data);
}

std::optional<QByteArray> Device::binary(const QByteArray& r)
{
    if (r.size() < 13) return QByteArray(1, 0x21);
    // The added 1 keeps binary requests out of space 0, which the text requests use.
    const int space = uint8_t(r[1]) + 1;
    uint64_t address = 0;
    for (int i = 2; i < 10; ++i) address = address << 8 | uint8_t(r[i]);
    const uint8_t command = uint8_t(r[10]);
    // The length is two bytes, high one first: 01 00 means 256.
    const size_t n = size_t(uint8_t(r[11]) << 8 | uint8_t(r[12]));
    if (command == 0x03) {
        const std::vector<uint8_t> bytes = readAt(space, address, n);
        return QByteArray(1, 0x20) + QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(n));
    }
    // refuseThisWrite stands last so that malformed requests don't use up the refusals. The
    // reply's first byte is 0x20 for success and 0x21 for refusal.
    if (command != 0x02 || r.size() != 13 + qsizetype(n) || refuseThisWrite()) return QByteArray(1, 0x21);
    flash_.write(space, address, std::vector<uint8_t>(r.begin() + 13, r.end()));
    return QByteArray(1, 0x20);
}

// "IOW.mmm.sss.nnn." then command, 3 address bytes, length, data as hex.
std::optional<QByteArray> Device::expansion(const QByteArray& r)
{
    if (r.size() < 16) return kRefused;
    const QByteArray body = r.mid(16);
    if (body.size() == 2) return kOk;  // the one-byte boot and run commands
    const auto command = hexNumber(body, 0, 2);
    const auto address = hexNumber(body, 2, 6);
    const auto length = hexNumber(body, 8, 2);
    if (!command || !address || !length) return kRefused;
    // Command 0x4D has a fixed size of 12 bytes; its length field must still be valid hex, but its
    // value isn't used.
    const size_t n = *command == 0x4D ? 12 : size_t(*length);
    std::vector<uint8_t> data;
    if (*command == 0x4D) {
        // Closing record: three 8-digit big-endian values.
        for (int v = 0; v < 3; ++v) {
            const auto value = hexNumber(body, 10 + 8 * v, 8);
            if (!value) return kRefused;
            // A value of 00012345 becomes the bytes 00 01 23 45.
            for (int i = 0; i < 4; ++i) data.push_back(uint8_t(*value >> (24 - 8 * i)));
        }
    } else {
        const auto bytes = hexBytes(body, 10, n);
        if (!bytes) return kRefused;
        data = *bytes;
    }
    if (refuseThisWrite()) return kRefused;
    flash_.write(0, *address, data);
    return kOk;
}

} // namespace devsim
