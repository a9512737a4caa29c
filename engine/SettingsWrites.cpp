/*
 * Remembers settings requests as parsed id and value pairs and matches incoming answers against
 * them. Written appends a request to the queue; TakeAnswer compares an answer with the awaited
 * request first, then with the remembered writes of the same key. Both drop expired entries before
 * doing anything else, so callers must pass times from one clock that does not run backwards.
 */
#include "engine/SettingsWrites.h"

#include <algorithm>
#include <cctype>

#include "engine/KVComFile.h"

namespace {

// The "id=value" items after the first part (the code).
SettingItems ItemsAfterCode(const std::string& text) { return SplitAssignmentList(text).items; }

std::string WithoutAmpersands(std::string value) {
    value.erase(std::remove(value.begin(), value.end(), '&'), value.end());
    return value;
}

}  // namespace

SettingItems AssignedItems(const std::string& requestText) {
    std::string text = requestText;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '!')) text.pop_back();
    // "?wU,..." + CRC: the code's first letter is small.
    const size_t codeAt = text.rfind('?', 0) == 0 ? 1 : 0;
    // The cast keeps std::islower defined for bytes above 127. With "?wU,A=5xyz" codeAt is 1, 'w'
    // is small, and "?wU,A=5" remains.
    if (text.size() > codeAt + 3 && std::islower(static_cast<unsigned char>(text[codeAt])))
        text.resize(text.size() - 3);
    return ItemsAfterCode(text);
}

SettingItems AnswerItems(const std::string& answer) {
    SettingItems items = ItemsAfterCode(answer);
    for (auto& item : items) item.second = WithoutAmpersands(item.second);
    return items;
}

int Agreement(const SettingItems& assigned, const SettingItems& answer) {
    int agreement = 0;
    for (const auto& item : assigned) {
        const std::string& id = item.first;
        const auto given = std::find_if(answer.begin(), answer.end(), [&](const auto& other) { return other.first == id; });
        if (given == answer.end()) continue;
        // One differing value decides at once, even after earlier items agreed: assigned A=5, B=2
        // against A=5, B=3 gives -1.
        if (given->second != WithoutAmpersands(item.second)) return -1;
        agreement = 1;
    }
    return agreement;
}

void CSettingsWrites::Written(const std::string& key, const std::string& requestText, int64_t nowMs) {
    Forget(nowMs);
    SettingItems items = AssignedItems(requestText);
    if (!items.empty()) m_writes.push_back({key, std::move(items), nowMs});
}

bool CSettingsWrites::TakeAnswer(const std::string& key, const std::string& awaitedText, const std::string& answer,
                                 int64_t nowMs) {
    Forget(nowMs);
    if (m_writes.empty()) return true;
    const SettingItems given = AnswerItems(answer);
    // A contradiction alone does not make an answer late; a remembered write must agree with it
    // too. If only A=10 was written and the device answers A=7, UseUp finds nothing, the answer is
    // taken, and the write stays until it expires.
    const bool late = Agreement(AssignedItems(awaitedText), given) < 0 && UseUp(key, given);
    if (!late) UseUp(key, given);
    return !late;
}

void CSettingsWrites::Forget(int64_t nowMs) {
    while (!m_writes.empty() && nowMs - m_writes.front().atMs > kMemoryMs) m_writes.pop_front();
}

bool CSettingsWrites::UseUp(const std::string& key, const SettingItems& answer) {
    for (auto write = m_writes.begin(); write != m_writes.end(); ++write) {
        // Zero is rejected as well, so an answer sharing no id with a write does not use it up.
        if (write->key != key || Agreement(write->items, answer) <= 0) continue;
        m_writes.erase(write);
        return true;
    }
    return false;
}
