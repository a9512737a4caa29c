// The settings writes whose answers may still come. A device slow to take a
// change answers it late, and a write that the tick sent again before its
// answer came is answered once for every write: the answers of earlier
// writes of a command then come while a later write of it waits for its own.
// Such an answer carries the values of the earlier write, not those of the
// write waiting, and is no answer to it: taken, it would release the later
// write's record and put an older value into the model (and so into a window
// that shows the answer).
//
//     CSettingsWrites writes;
//     writes.Written("WU", "?WU,A=5,I\r\n", now);        // each write, resends too
//     writes.Written("WU", "?WU,A=10,I\r\n", now + 600);
//     writes.TakeAnswer("?WU,A=10,I\r\n", "0WU,A=5,I=5", now + 1500);  // false: late, of A=5
//     writes.TakeAnswer("?WU,A=10,I\r\n", "0WU,A=10,I=5", now + 2100); // true
//
// Each write expects at most one answer: an answer taken or found late uses
// up an earlier write that it agrees with, so a device that answers a write
// with a value of its own (one it cannot take) is not taken for late once
// the write of that value has been answered. Writes older than kMemoryMs are
// forgotten (their answers, if they ever come, are taken as they are).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// (property id, value) pairs.
using SettingItems = std::vector<std::pair<std::string, std::string>>;

// The values a settings request assigns, "id=value" after the code: of
// "?WU,A=5,I\r\n" ("A", "5"); a request in the CRC form (a code that begins
// with a small letter) without its three CRC characters, one in the SDI-12
// form without its "!". A read assigns nothing.
SettingItems AssignedItems(const std::string& requestText);
// The items of a settings answer "0WU,A=5,I=5" (without CRC), values
// without the "&" that joins the halves of a selection string.
SettingItems AnswerItems(const std::string& answer);
// 1: the answer holds some of the values assigned and each as assigned; -1:
// it holds one of them with another value; 0: it holds none of them.
int Agreement(const SettingItems& assigned, const SettingItems& answer);

class CSettingsWrites {
public:
    static constexpr int64_t kMemoryMs = 15000;

    // A request written (nothing for one that assigns nothing).
    void Written(const std::string& key, const std::string& requestText, int64_t nowMs);
    // An answer of the key while the request awaitedText waits for its
    // answer: false when it is the late answer of an earlier write (it
    // holds a value of the awaited request otherwise and agrees with an
    // earlier write), true when it answers the awaited request.
    bool TakeAnswer(const std::string& key, const std::string& awaitedText, const std::string& answer, int64_t nowMs);
    void Clear() { m_writes.clear(); }

private:
    struct Write {
        std::string key;
        SettingItems items;
        int64_t atMs = 0;
    };
    void Forget(int64_t nowMs);
    // The earliest write of the key that the answer agrees with, used up.
    bool UseUp(const std::string& key, const SettingItems& answer);

    std::deque<Write> m_writes;  // oldest first
};
