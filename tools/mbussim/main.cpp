// mbussim: a converter in M-Bus analyzer mode with meters behind it, on a loopback address or a serial
// line, or a gateway with a radio module and wireless meters, for the scan tests and for scanning by
// hand. It ends by itself after --lifetime ms.
#include "tools/mbussim/wired.h"
#include "tools/mbussim/wireless.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The signal handler sets this and the serving loop polls it through a reference; volatile makes
// each pass of the loop read it again.
volatile int g_stop = 0;
void onSignal(int) { g_stop = 1; }

const char kUsage[] =
    "mbussim [--mode wired] [--address 127.0.0.1] [--port 10000] [--serial PTY] [--renumber FIRST]\n"
    "        [--silent] [--late MS] [--bad-checksum] [--truncate BYTES] [--oversize] [--fault-address A]...\n"
    "        [--no-slave-after MS] [--broadcast-after MS] [--quiet-broadcast] [--telegram-after MS]\n"
    "        [--lifetime MS] FRAME.hex|DIRECTORY...\n"
    "mbussim --mode wireless [--address 127.0.0.2] [--port 5020] [--module telit|radiocrafts]\n"
    "        [--meter ID[,plain|mode5|mode7[,KEY]]]... [--interval MS] [--lifetime MS]\n"
    "  Each file holds a meter's RSP_UD long frames as hex, back to back: its telegrams, sent in turn as\n"
    "  the frame count bit toggles; a directory gives its *.hex files.\n"
    "  A wireless meter's KEY is 32 hexadecimal digits (default 000102030405060708090A0B0C0D0E0F).\n";

[[noreturn]] void usage()
{
    std::fputs(kUsage, stderr);
    std::exit(2);
}

// Parses a decimal int of at least 0. Other text, a negative number or one above 2147483647 ends
// the program with exit code 2, so callers have no error value to test.
int number(const QString& s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok || v < 0) {
        std::fprintf(stderr, "mbussim: not a number: %s\n", qPrintable(s));
        std::exit(2);
    }
    return v;
}

// "ID[,plain|mode5|mode7[,KEY]]"
mbussim::RadioMeter radioMeter(const QString& text)
{
    const QStringList parts = text.split(u',');
    mbussim::RadioMeter m;
    m.id = uint32_t(number(parts[0]));
    // A missing field takes the default, so "12345678" alone is a plain meter with the default
    // key. An empty field is not missing: "12345678," gives an empty security text and ends in
    // usage().
    const QString security = parts.value(1, QStringLiteral("plain"));
    if (security == "mode5") m.security = mbussim::Security::Mode5;
    else if (security == "mode7") m.security = mbussim::Security::Mode7;
    else if (security != "plain") usage();
    // fromHex skips characters that are not hexadecimal, so the check that counts is the decoded
    // size: it must be 16 for the copy below to fill m.key exactly.
    const QByteArray key = QByteArray::fromHex(parts.value(2, QStringLiteral("000102030405060708090A0B0C0D0E0F")).toLatin1());
    if (key.size() != 16) usage();
    std::copy(key.begin(), key.end(), m.key.begin());
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString mode = QStringLiteral("wired");
    mbussim::WiredOptions o;
    mbussim::WirelessOptions w;
    // An alias, so the fault options land in the WiredOptions that runWired gets. The wireless
    // mode is handed only w and does not see them.
    mbussim::Faults& f = o.faults;
    QStringList paths;
    // -1 means no renumbering. number() lets no negative value through, so 0 still counts as a
    // given first address.
    int renumberFrom = -1;
    // Returns the option's argument and moves the caller's index onto it; the loop's own ++i then
    // steps past. For "--port 5020" with the option at index 2, it returns args[3] and leaves i at
    // 3. An option at the very end has no argument and ends in usage().
    const auto value = [&](int& i) -> const QString& {
        if (i + 1 >= args.size()) usage();
        return args[++i];
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Options common to both modes are stored in both option sets, because --mode may come
        // after them on the command line.
        if (a == "--mode") mode = value(i);
        else if (a == "--address") o.address = w.address = value(i).toLatin1();
        else if (a == "--port") o.port = w.port = uint16_t(number(value(i)));
        else if (a == "--module") w.module = value(i) == "radiocrafts" ? mbus::RadioModule::RadioCrafts : mbus::RadioModule::Telit;
        else if (a == "--meter") w.meters.push_back(radioMeter(value(i)));
        else if (a == "--interval") w.intervalMs = number(value(i));
        else if (a == "--serial") o.serial = value(i);
        else if (a == "--renumber") renumberFrom = number(value(i));
        else if (a == "--silent") f.silent = true;
        else if (a == "--late") f.lateMs = number(value(i));
        else if (a == "--no-slave-after") f.noSlaveMs = number(value(i));
        else if (a == "--broadcast-after") f.broadcastMs = number(value(i));
        else if (a == "--quiet-broadcast") f.quietBroadcast = true;
        else if (a == "--telegram-after") f.telegramMs = number(value(i));
        else if (a == "--bad-checksum") f.badChecksum = true;
        else if (a == "--truncate") f.truncateTo = number(value(i));
        else if (a == "--oversize") f.oversize = true;
        else if (a == "--fault-address") f.addresses.insert(number(value(i)));
        else if (a == "--lifetime") o.lifetimeMs = w.lifetimeMs = number(value(i));
        else if (a.startsWith("--")) usage();
        else paths << a;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // The wireless mode returns before the files are loaded, so any paths given with it are
    // ignored.
    if (mode == "wireless") return mbussim::runWireless(w, g_stop);
    if (mode != "wired") usage();
    QString error;
    o.meters = mbussim::loadMeters(paths, error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "mbussim: %s\n", qPrintable(error));
        return 2;
    }
    if (renumberFrom >= 0) {
        // The last meter gets first + count - 1, and 250 is the highest primary address of an
        // M-Bus slave. Three meters from 248 end at 250 and fit; from 249 they would need 251.
        if (renumberFrom + int(o.meters.size()) - 1 > 250) {
            std::fprintf(stderr, "mbussim: %zu meters do not fit from primary address %d\n", o.meters.size(), renumberFrom);
            return 2;
        }
        mbussim::renumber(o.meters, renumberFrom);
    }
    return mbussim::runWired(o, g_stop);
}
