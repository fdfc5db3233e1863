// mbussim: a converter in M-Bus analyzer mode with meters behind it, on a loopback address or a serial
// line, for the scan tests and for scanning by hand. It ends by itself after --lifetime ms.
#include "tools/mbussim/wired.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

volatile int g_stop = 0;
void onSignal(int) { g_stop = 1; }

const char kUsage[] =
    "mbussim [--mode wired] [--address 127.0.0.1] [--port 10000] [--serial PTY] [--renumber FIRST]\n"
    "        [--silent] [--late MS] [--bad-checksum] [--truncate BYTES] [--oversize] [--fault-address A]...\n"
    "        [--lifetime MS] FRAME.hex|DIRECTORY...\n"
    "  Each file holds one RSP_UD long frame as hex; a directory gives its *.hex files.\n";

[[noreturn]] void usage()
{
    std::fputs(kUsage, stderr);
    std::exit(2);
}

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

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString mode = QStringLiteral("wired");
    mbussim::WiredOptions o;
    mbussim::Faults& f = o.faults;
    QStringList paths;
    int renumberFrom = -1;
    const auto value = [&](int& i) -> const QString& {
        if (i + 1 >= args.size()) usage();
        return args[++i];
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--mode") mode = value(i);
        else if (a == "--address") o.address = value(i).toLatin1();
        else if (a == "--port") o.port = uint16_t(number(value(i)));
        else if (a == "--serial") o.serial = value(i);
        else if (a == "--renumber") renumberFrom = number(value(i));
        else if (a == "--silent") f.silent = true;
        else if (a == "--late") f.lateMs = number(value(i));
        else if (a == "--bad-checksum") f.badChecksum = true;
        else if (a == "--truncate") f.truncateTo = number(value(i));
        else if (a == "--oversize") f.oversize = true;
        else if (a == "--fault-address") f.addresses.insert(number(value(i)));
        else if (a == "--lifetime") o.lifetimeMs = number(value(i));
        else if (a.startsWith("--")) usage();
        else paths << a;
    }
    if (mode != "wired") usage();
    QString error;
    o.meters = mbussim::loadMeters(paths, error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "mbussim: %s\n", qPrintable(error));
        return 2;
    }
    if (renumberFrom >= 0) {
        if (renumberFrom + int(o.meters.size()) - 1 > 250) {
            std::fprintf(stderr, "mbussim: %zu meters do not fit from primary address %d\n", o.meters.size(), renumberFrom);
            return 2;
        }
        mbussim::renumber(o.meters, renumberFrom);
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    return mbussim::runWired(o, g_stop);
}
