// File access as an ordinary user for the life of a scope, so that tests of
// saves that must fail (a read-only file, a folder that takes no new file) see
// the failure also when they run as root, whom file modes do not stop.
//
//     ::chmod(path.c_str(), 0444);
//     UnprivilegedFileAccess asUser(folder);   // now writing path fails
//
// As root the calling thread's filesystem uid and gid become those of
// "nobody" (its other threads and every other privilege stay), and the folder and the
// folders above it are made readable and searchable by others while the
// scope lasts. Other users change nothing.
#pragma once

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class UnprivilegedFileAccess {
public:
    explicit UnprivilegedFileAccess(const std::string& folder) {
        if (::geteuid() != 0) return;
        for (std::filesystem::path p = std::filesystem::absolute(folder);; p = p.parent_path()) {
            struct stat st{};
            const mode_t wanted = p == std::filesystem::absolute(folder) ? (S_IROTH | S_IXOTH) : S_IXOTH;
            if (::stat(p.c_str(), &st) == 0 && (st.st_mode & wanted) != wanted) {
                m_modes.emplace_back(p.string(), st.st_mode & 07777);
                ::chmod(p.c_str(), (st.st_mode & 07777) | wanted);
            }
            if (p == p.root_path() || p.empty()) break;
        }
        ::setfsgid(kNobody);  // not root's group, whose bits a folder of mode 0700 denies
        ::setfsuid(kNobody);
        m_switched = true;
    }
    ~UnprivilegedFileAccess() {
        if (m_switched) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        for (auto it = m_modes.rbegin(); it != m_modes.rend(); ++it) ::chmod(it->first.c_str(), it->second);
    }
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

private:
    static constexpr uid_t kNobody = 65534;  // also nogroup's gid
    bool m_switched = false;
    std::vector<std::pair<std::string, mode_t>> m_modes;
};
