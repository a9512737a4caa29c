// COM numbers: the built-in mapping from tty names, the ports file, and the
// list of present ports from /sys/class/tty.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini.h"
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

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return Trim(text.str());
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

// The description of a tty from sysfs: a USB device's manufacturer and
// product, found a few levels above the tty's device.
std::string DescribeTty(const std::string& sysClassTty, const std::string& name) {
    std::error_code ec;
    fs::path dir = fs::canonical(fs::path(sysClassTty) / name / "device", ec);
    for (int level = 0; !ec && level < 4 && !dir.empty(); ++level, dir = dir.parent_path()) {
        const std::string product = ReadSmallFile((dir / "product").string());
        if (product.empty()) continue;
        const std::string maker = ReadSmallFile((dir / "manufacturer").string());
        return Utf8ToCp1252(maker.empty() ? product : maker + " " + product);
    }
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) return "USB Serial Device";
    return "Communications Port";
}

SerialPortInfo MakeInfo(int comNumber, const std::string& devicePath, const std::string& description,
                        const std::string& shownPath) {
    SerialPortInfo info;
    info.comNumber = comNumber;
    info.portName = "COM" + std::to_string(comNumber);
    info.devicePath = devicePath;
    info.description = description;
    info.friendlyName = description + " on " + shownPath + " (" + info.portName + ")";
    return info;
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
    CheckSettingsFile(file);  // an ignored ports file is said: its COM numbers are not used
    std::map<int, std::string> ports;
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
    places.portsFile = ReadPortsFile(GetPortsFilePath());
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

std::vector<SerialPortInfo> ListDevicePorts(const SerialPlaces& places) {
    std::vector<SerialPortInfo> ports;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(places.sysClassTty, ec)) {
        const std::string name = entry.path().filename().string();
        const int number = BuiltInComNumber(name);
        if (number == 0 || places.portsFile.count(number)) continue;
        const std::string sysDir = places.sysClassTty + "/" + name;
        if (!Exists(sysDir + "/device")) continue;
        // The serial core lists ports that the hardware may not have; their uart type reads 0.
        if (name.rfind("ttyS", 0) == 0 && ReadSmallFile(sysDir + "/type") == "0") continue;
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
        else if (Exists(places.sysClassTty + "/" + name + "/device"))
            description = DescribeTty(places.sysClassTty, name);
        ports.push_back(MakeInfo(number, path, description, path));
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.comNumber < b.comNumber; });
    return ports;
}

std::vector<SerialPortInfo> ListSerialPorts() {
    std::vector<SerialPortInfo> ports = ListDevicePorts(SystemSerialPlaces());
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
