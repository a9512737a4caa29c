#include "engine/KVComFile.h"

#include "platform/clock.h"
#include "platform/text.h"

using namespace plat;

void KVComFile::Log(const std::string& text) {
    if (!m_comLog) return;
    const LocalTime t = GetLocalTime();
    m_comLog.WriteText(Format("%02d:%02d:%02d:%03d  | ", t.hour, t.minute, t.second, t.millisecond) + text + "\n");
}
