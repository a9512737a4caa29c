/*
 * Drops protocol log text silently while no log is open.
 */
#include "engine/KVComFile.h"

#include "platform/clock.h"
#include "platform/text.h"

using namespace plat;

void KVComFile::Log(const std::string& text) {
    if (m_comLog) m_comLog.WriteLine(GetLocalTime(), true, text);
}
