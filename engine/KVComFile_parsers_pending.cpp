// Stand-ins for the parsers of data, test, NMEA and SDI-12 messages, which
// come with their own files (KVComFile_data.cpp, KVComFile_test.cpp,
// KVComFile_nmea.cpp, KVComFile_sdi.cpp). Until then they take nothing: a
// composite message is rejected, a test answer and a sentence are dropped,
// and an SDI-12 line ends the exchange. This file goes when those land.
#include "engine/KVComFile.h"

bool KVComFile::ParseCompositeMessage(const std::string&, std::string&, int& commandId, bool& allConfirmed) {
    commandId = 0;
    allConfirmed = false;
    return false;
}

bool KVComFile::ParseTestAnswer(const std::string&, int& commandId) {
    commandId = 0;
    return true;
}

void KVComFile::MessageInNmea(const std::string&) {}

void KVComFile::MessageInSdi(const std::string&, std::string&) { m_replyAwaited = 0; }
