#include "engine/KVComFile.h"

#include "platform/clock.h"
#include "platform/text.h"

using namespace plat;

KVComFile::KVComFile(KVAppSettings& app) : m_app(app) {}

KVComFile::~KVComFile() {
    if (m_comLog) std::fclose(m_comLog);
    m_dictionary.RemoveAll();
}

void KVComFile::AttachComLog(std::FILE* file) {
    if (m_comLog && m_comLog != file) std::fclose(m_comLog);
    m_comLog = file;
}

void KVComFile::Log(const std::string& text) {
    if (!m_comLog) return;
    const LocalTime t = GetLocalTime();
    const std::string line =
        Format("%02d:%02d:%02d:%03d  | ", t.hour, t.minute, t.second, t.millisecond) + text + "\n";
    std::fwrite(line.data(), 1, line.size(), m_comLog);
    std::fflush(m_comLog);
}
