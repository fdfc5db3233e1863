/*
 * Binds the simulator's socket through the shared tools helper and turns a failure into one
 * prefixed line on stderr.
 */
#include "tools/mbussim/loopback.h"

#include "tools/loopback.h"

#include <cstdio>

namespace mbussim {

int bindLoopback(const QByteArray& address, uint16_t& port, bool shared)
{
    std::string error;
    const int fd = tools::bindLoopback(address, port, shared ? tools::Bind::Shared : tools::Bind::Exclusive, true, error);
    if (fd < 0) std::fprintf(stderr, "mbussim: %s\n", error.c_str());
    return fd;
}

} // namespace mbussim
