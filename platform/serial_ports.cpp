// COM numbers: the built-in mapping from tty names, the ports file, the
// numbers that ports beyond the built-in mapping are given there, and the
// list of present ports from /sys/class/tty.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <tuple>

#include "platform/ini.h"
#include "platform/regular_file.h"
#include "platform/serial_backend.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

struct TtyRange {
    const char* prefix;
    int firstCom;
    int count;
};
constexpr TtyRange kTtyRanges[] = {{"ttyS", 1, 4}, {"ttyUSB", 5, 8}, {"ttyACM", 13, 4}};

std::string BuiltInTtyName(int comNumber) {
    for (const TtyRange& r : kTtyRanges)
        if (comNumber >= r.firstCom && comNumber < r.firstCom + r.count)
            return r.prefix + std::to_string(comNumber - r.firstCom);
    return {};
}

// A sysfs attribute's text (an empty text when there is none).
std::string ReadSmallFile(const std::string& path) {
    constexpr size_t kMaxAttributeBytes = 64 * 1024;
    return Trim(ReadRegularFile(path, kMaxAttributeBytes).value_or(""));
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool NamedByPortsFile(const SerialPlaces& places, const std::string& devicePath) {
    const std::string resolved = Resolved(devicePath);
    for (const auto& [number, path] : places.portsFile)
        if (Resolved(path) == resolved) return true;
    return false;
}

// The first number given to a port beyond the built-in mapping.
constexpr int kFirstUnmappedCom = 17;

bool IsRfcomm(std::string_view name) {
    return name.size() > 6 && name.substr(0, 6) == "rfcomm" &&
           std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A serial port of /sys/class/tty: a tty with the hardware behind it (virtual
// consoles, ptmx and the console have none), or a Bluetooth serial link,
// which the kernel registers without a device. The serial core lists ports
// that the hardware may not have; their uart type reads 0.
bool IsSerialTty(const std::string& sysClassTty, const std::string& name) {
    if (IsRfcomm(name)) return true;
    const std::string dir = sysClassTty + "/" + name;
    return Exists(dir + "/device") && ReadSmallFile(dir + "/type") != "0";
}

// The serial ports of /sys/class/tty, ordered by name and the number in it
// (ttyUSB9 before ttyUSB10), so that new ports are numbered the same way on
// every listing.
std::vector<std::string> SerialTtyNames(const std::string& sysClassTty) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsSerialTty(sysClassTty, name)) names.push_back(name);
    }
    const auto key = [](const std::string& name) {
        const size_t digits = name.find_last_not_of("0123456789") + 1;
        const std::string number = name.substr(digits);
        return std::make_tuple(name.substr(0, digits), number.size(), number);
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return names;
}

// The folder of the USB device above a tty (the one with its product
// text), empty for a tty that is not on USB.
fs::path UsbDeviceFolder(const std::string& sysClassTty, const std::string& name) {
    std::error_code ec;
    fs::path dir = fs::canonical(fs::path(sysClassTty) / name / "device", ec);
    for (int level = 0; !ec && level < 4 && !dir.empty(); ++level, dir = dir.parent_path())
        if (!ReadSmallFile((dir / "product").string()).empty()) return dir;
    return {};
}

// A text of the system's (a USB device's own words) made fit for a friendly
// name: no control characters, and no "(COM" but the one that ends the name.
std::string PlainText(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    for (size_t at = text.find("(COM"); at != std::string::npos; at = text.find("(COM", at)) text[at] = '[';
    return text;
}

// The description of a tty from sysfs: a USB device's manufacturer and
// product.
std::string DescribeTty(const std::string& sysClassTty, const std::string& name) {
    const fs::path usb = UsbDeviceFolder(sysClassTty, name);
    if (!usb.empty()) {
        const std::string product = ReadSmallFile((usb / "product").string());
        const std::string maker = ReadSmallFile((usb / "manufacturer").string());
        return Utf8ToCp1252(maker.empty() ? product : maker + " " + product);
    }
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) return "USB Serial Device";
    if (IsRfcomm(name)) return "Bluetooth Serial Port";
    return "Communications Port";
}

// The link in devDir/serial/<kind> (by-id, by-path) that names the device
// node, the first by name when there are several; empty when none does.
std::string SerialLinkTo(const SerialPlaces& places, const char* kind, const std::string& node) {
    const std::string resolved = Resolved(node);
    std::string found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(places.devDir + "/serial/" + kind, ec)) {
        const std::string link = entry.path().string();
        if (Resolved(link) == resolved && (found.empty() || link < found)) found = link;
    }
    return found;
}

// The path that names a tty most stably: a USB device with a serial number
// keeps its /dev/serial/by-id link wherever and whenever it is plugged in;
// other devices keep their by-path link while they stay in the same socket
// (identical adapters without a serial number share one by-id name); a port
// without either (the machine's own, a Bluetooth link) keeps its kernel
// name, which is stable for it.
std::string StablePath(const SerialPlaces& places, const std::string& name) {
    const std::string node = places.devDir + "/" + name;
    const fs::path usb = UsbDeviceFolder(places.sysClassTty, name);
    std::string link;
    if (!usb.empty() && !ReadSmallFile((usb / "serial").string()).empty()) link = SerialLinkTo(places, "by-id", node);
    if (link.empty()) link = SerialLinkTo(places, "by-path", node);
    return link.empty() ? node : link;
}

SerialPortInfo MakeInfo(int comNumber, const std::string& devicePath, const std::string& description,
                        const std::string& shownPath) {
    SerialPortInfo info;
    info.comNumber = comNumber;
    info.portName = "COM" + std::to_string(comNumber);
    info.devicePath = devicePath;
    info.description = PlainText(description);
    info.friendlyName = info.description + " on " + PlainText(shownPath) + " (" + info.portName + ")";
    return info;
}

// Numbers given for the run only, by ports file, where the file could not
// take them.
std::mutex g_unsavedMutex;
std::map<std::string, std::map<int, std::string>> g_unsavedEntries;

// Gives a port its number in the ports file, or for this run when the file
// cannot be written.
void EnterPort(const std::string& file, int comNumber, const std::string& path) {
    if (WritePrivateProfileString("Ports", "COM" + std::to_string(comNumber), path, file)) return;
    std::lock_guard lock(g_unsavedMutex);
    g_unsavedEntries[file].emplace(comNumber, path);
}

}  // namespace

int BuiltInComNumber(std::string_view ttyName) {
    for (const TtyRange& r : kTtyRanges) {
        const std::string_view prefix = r.prefix;
        if (ttyName.substr(0, prefix.size()) != prefix) continue;
        const std::string_view digits = ttyName.substr(prefix.size());
        if (digits.empty() || digits.size() > 2) return 0;
        int n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        return n < r.count ? r.firstCom + n : 0;
    }
    return 0;
}

std::string GetPortsFilePath() { return GetSettingsFolder() + "/ports.ini"; }

std::map<int, std::string> ReadPortsFile(const std::string& file) {
    std::map<int, std::string> ports;
    if (CheckSettingsFile(file)) return ports;  // an ignored ports file is said: its COM numbers are not used
    for (const std::string& line : GetPrivateProfileSection("Ports", file)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const int number = ComNumberFromName(line.substr(0, eq));
        std::string path = line.substr(eq + 1);
        if (path.size() >= 2 && (path.front() == '"' || path.front() == '\'') && path.back() == path.front())
            path = path.substr(1, path.size() - 2);
        if (number > 0 && !path.empty()) ports.emplace(number, path);  // the first entry counts
    }
    return ports;
}

// KVR_SERIAL_ROOT, when set, is a folder that stands in for the system's
// root in finding serial devices (its dev/ and sys/class/tty/): the tests
// point it at an empty folder so that nothing they run opens a real port.
SerialPlaces SystemSerialPlaces() {
    SerialPlaces places;
    if (const char* root = std::getenv("KVR_SERIAL_ROOT"); root && *root) {
        places.sysClassTty = std::string(root) + "/sys/class/tty";
        places.devDir = std::string(root) + "/dev";
    }
    const std::string file = GetPortsFilePath();
    places.portsFile = ReadPortsFile(file);
    std::lock_guard lock(g_unsavedMutex);
    for (const auto& [number, path] : g_unsavedEntries[file]) places.portsFile.emplace(number, path);  // the file's wins
    return places;
}

std::string GetTtyClassFolder() { return SystemSerialPlaces().sysClassTty; }

std::string MappedDevicePath(const SerialPlaces& places, int comNumber) {
    auto it = places.portsFile.find(comNumber);
    if (it != places.portsFile.end()) return it->second;
    const std::string name = BuiltInTtyName(comNumber);
    if (name.empty()) return {};
    const std::string path = places.devDir + "/" + name;
    return NamedByPortsFile(places, path) ? std::string() : path;
}

std::map<int, std::string> NewPortEntries(const SerialPlaces& places) {
    std::map<int, std::string> entries;
    int next = kFirstUnmappedCom;
    for (const std::string& name : SerialTtyNames(places.sysClassTty)) {
        const std::string node = places.devDir + "/" + name;
        if (BuiltInComNumber(name) != 0 || !Exists(node) || NamedByPortsFile(places, node)) continue;
        while (places.portsFile.count(next) || entries.count(next)) ++next;
        entries.emplace(next, StablePath(places, name));
    }
    return entries;
}

std::vector<SerialPortInfo> ListDevicePorts(const SerialPlaces& places) {
    std::vector<SerialPortInfo> ports;
    for (const std::string& name : SerialTtyNames(places.sysClassTty)) {
        const int number = BuiltInComNumber(name);
        if (number == 0 || places.portsFile.count(number)) continue;
        const std::string devicePath = places.devDir + "/" + name;
        if (NamedByPortsFile(places, devicePath)) continue;
        ports.push_back(MakeInfo(number, devicePath, DescribeTty(places.sysClassTty, name), name));
    }
    for (const auto& [number, path] : places.portsFile) {
        if (!Exists(path)) continue;
        const std::string resolved = Resolved(path);
        const std::string name = fs::path(resolved).filename().string();
        std::string description = "Serial line";
        if (resolved.rfind("/dev/pts/", 0) == 0)
            description = "Pseudo-terminal";
        else if (IsSerialTty(places.sysClassTty, name))
            description = DescribeTty(places.sysClassTty, name);
        ports.push_back(MakeInfo(number, path, description, path));
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.comNumber < b.comNumber; });
    return ports;
}

std::vector<SerialPortInfo> ListSerialPorts() {
    SerialPlaces places = SystemSerialPlaces();
    const std::string file = GetPortsFilePath();
    for (const auto& [number, path] : NewPortEntries(places)) {
        EnterPort(file, number, path);
        places.portsFile.emplace(number, path);
    }
    std::vector<SerialPortInfo> ports = ListDevicePorts(places);
    for (int number : AttachedVirtualNumbers()) {
        std::erase_if(ports, [number](const SerialPortInfo& p) { return p.comNumber == number; });
        SerialPortInfo info;
        info.comNumber = number;
        info.portName = "COM" + std::to_string(number);
        info.devicePath = "virtual:" + info.portName;
        info.description = "Virtual serial device";
        info.friendlyName = info.description + " (" + info.portName + ")";
        ports.push_back(info);
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.comNumber < b.comNumber; });
    return ports;
}

}  // namespace plat
