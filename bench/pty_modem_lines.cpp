// Preloaded into a serial terminal that the benchmark measures beside
// KVRMonitor (cutecom): a pseudo-terminal has no modem lines, and the serial
// library under the terminal gives up a port whose lines it cannot read or
// set. Here a pseudo-terminal answers for them (DSR, CTS and DCD on; setting
// DTR or RTS does nothing); every other call goes to the system unchanged,
// so the terminal reads the line as it would a serial port.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstdarg>

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    using Ioctl = int (*)(int, unsigned long, void*);
    static const auto system = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    const int result = system(fd, request, argument);
    const bool modemLines = request == TIOCMGET || request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET;
    if (result >= 0 || errno != ENOTTY || !modemLines) return result;
    if (request == TIOCMGET) *static_cast<int*>(argument) = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
    return 0;
}
