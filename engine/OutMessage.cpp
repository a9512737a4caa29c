/*
 * Keeps the engine's requests as records that are filled, matched to an answer by key, then
 * re-armed or freed for reuse. AddMessage hands out a record with a fresh id, and state, kind and
 * resend count together decide whether an answer may claim it. DispatchReply settles the matching
 * records first and queues their notices through Tell, which the last NoticeHold to end sends. Id
 * 0 marks a free record, so lookups by owner or id must pass over it.
 */
#include "engine/OutMessage.h"

#include "engine/KVMessages.h"
#include "platform/clock.h"
#include "platform/message.h"

using namespace plat;

namespace {

int64_t NowSeconds() { return SystemTimeMs() / 1000; }

}  // namespace

COutMessage::COutMessage(const std::string& owner, HWND window, int notifyId, int kind, int interval,
                         const std::string& key) {
    Set(owner, window, notifyId, kind, interval, key);
}

// Leaves the id alone: AddMessage assigns it afterwards, and until then a reused record still
// counts as free.
void COutMessage::Set(const std::string& owner, HWND window, int notifyId, int kind, int interval,
                      const std::string& key) {
    m_owner = owner;
    m_window = window;
    m_notifyId = notifyId;
    m_kind = kind;
    m_interval = interval;
    m_key = key;
    m_resendCount = 0;
    m_sentOnce = 0;
    m_timeStamp = NowSeconds();
    m_state = OMS_WAITING;
}

// Clearing the id is what offers the record to AddMessage again. Kind 0 and OMS_FREE also keep it
// from matching an answer, even one with an empty key.
void COutMessage::Reset() {
    m_timeStamp = 0;
    m_interval = 0;
    m_notifyId = 0;
    m_id = 0;
    m_resendCount = 0;
    m_state = OMS_FREE;
    m_kind = 0;
    m_window = HWND_NONE;
    m_key.clear();
    m_text.clear();
    m_owner.clear();
}

void COutMessage::AfterDispatch() {
    switch (m_kind) {
    case OMK_POLL:
    case OMK_POLL_AUTO:
    case OMK_POLL_ALT:
        m_state = OMS_WAITING;
        m_resendCount = 0;
        Restamp();
        break;
    case OMK_OWNER:
        break;
    default:
        Reset();
        break;
    }
}

// Sends directly, so a NoticeHold does not delay it, unlike the list's Notify.
void COutMessage::Notify(int wParam, int ok) {
    SendMessage(m_window, ok ? WM_KV_COMMAND_DONE : WM_KV_COMMAND_FAILED, static_cast<WPARAM>(wParam), 1);
}

void COutMessage::Retry(int flag) {
    m_state = OMS_WAITING;
    if (m_key != "?" || flag != 0) ++m_resendCount;
}

bool COutMessage::IsAnswerOwed() const {
    if (m_state == OMS_SENT) return true;
    // A one-shot request that Retry put back has a count of 1 and can still take a late answer;
    // one never written has 0 and cannot.
    return m_state == OMS_WAITING && m_resendCount > 0 && (m_kind == OMK_SEND_ONCE || m_kind == OMK_SEND_ONCE_SDI);
}

int COutMessage::GetElapsedSeconds() const {
    const int64_t difference = NowSeconds() - m_timeStamp;
    // A stamp 90000 seconds old gives 3600. If the clock was set back since the stamp, the result
    // is negative.
    return static_cast<int>(difference % 86400);
}

void COutMessage::Restamp() { m_timeStamp = NowSeconds(); }

// The empty case is split off because substr(1) throws on an empty string.
std::string COutMessage::GetTextTail() const { return m_text.empty() ? std::string() : m_text.substr(1); }

COutMessage* COutMessageList::AddMessage(const std::string& owner, HWND window, int notifyId, int kind,
                                         int interval, const std::string& key) {
    COutMessage* message = nullptr;
    for (const auto& candidate : m_messages) {
        if (candidate->GetId() == 0) {
            message = candidate.get();
            message->Set(owner, window, notifyId, kind, interval, key);
            break;
        }
    }
    if (!message) {
        // Records are held by pointer, so growing the vector does not move those already handed
        // out.
        m_messages.push_back(std::make_unique<COutMessage>(owner, window, notifyId, kind, interval, key));
        message = m_messages.back().get();
    }
    message->SetId(NextId());
    return message;
}

COutMessage* COutMessageList::FindPending(const std::string& key) const {
    for (const auto& message : m_messages) {
        if (message->GetKey() != key) continue;
        if (message->IsAnswerOwed() || message->GetKind() == OMK_POLL_AUTO || message->GetKind() == OMK_LISTEN)
            return message.get();
    }
    return nullptr;
}

COutMessage* COutMessageList::OldestUnsentRequest() const {
    COutMessage* oldest = nullptr;
    for (const auto& message : m_messages) {
        const int kind = message->GetKind();
        if (message->GetId() == 0 || message->GetState() == OMS_SENT) continue;
        if (kind != OMK_SEND_ONCE && kind != OMK_SEND_ONCE_SDI) continue;
        // Ids give the age, not positions: when the first of records 1, 2, 3 is freed and reused
        // it becomes 4, yet stands ahead of 2.
        if (!oldest || message->GetId() < oldest->GetId()) oldest = message.get();
    }
    return oldest;
}

int COutMessageList::DispatchReply(int wParam, const std::string& key, int ok) {
    const NoticeHold hold(*this);
    int dispatched = 0;
    // The count is fixed here, so a record appended later is not answered by this reply.
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        COutMessage* message = GetAt(i);
        if (!message || message->GetKey() != key) continue;
        if (!message->IsAnswerOwed() && message->GetKind() != OMK_POLL_AUTO && message->GetKind() != OMK_NOTIFY)
            continue;
        // Read before AfterDispatch, which may free the record and clear its window.
        const HWND window = message->GetWindow();
        message->AfterDispatch();
        Tell(window, ok ? WM_KV_COMMAND_DONE : WM_KV_COMMAND_FAILED, static_cast<WPARAM>(wParam), 1);
        ++dispatched;
    }
    return dispatched;
}

int COutMessageList::IsOwnerFree(const std::string& owner, int notifyId) const {
    for (const auto& message : m_messages)
        if (message->GetId() != 0 && message->GetOwner() == owner && message->GetNotifyId() == notifyId) return 0;
    return 1;
}

bool COutMessageList::HasRequest(const std::string& owner, const std::string& key) const {
    for (const auto& message : m_messages)
        if (message->GetId() != 0 && message->GetOwner() == owner && message->GetKey() == key) return true;
    return false;
}

COutMessage* COutMessageList::FindById(int id) const {
    if (id == 0) return nullptr;
    for (const auto& message : m_messages)
        if (message->GetId() == id) return message.get();
    return nullptr;
}

void COutMessageList::FreeMessage(COutMessage* message) {
    if (message) message->Reset();
}

// Every record pointer handed out becomes invalid and ids start again at 1, so an id kept from
// before may find a different record.
void COutMessageList::RemoveAllMessages() {
    m_messages.clear();
    m_counter = 0;
}

void COutMessageList::Tell(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_holds > 0)
        m_heldNotices.push_back(Notice{window, msg, wParam, lParam});
    else
        SendMessage(window, msg, wParam, lParam);
}

void COutMessageList::Notify(const COutMessage& record, int wParam, int ok) {
    Tell(record.GetWindow(), ok ? WM_KV_COMMAND_DONE : WM_KV_COMMAND_FAILED, static_cast<WPARAM>(wParam), 1);
}

// The last hold sends what was kept. A handler may queue, free, hold and
// tell again, or end the list's engine: the notices sent go from a copy of
// their own, and nothing of the list is touched once the first is sent.
COutMessageList::NoticeHold::~NoticeHold() {
    // With two nested holds the inner one takes the count from 2 to 1 and sends nothing; the outer
    // one reaches 0 and sends all.
    if (--m_list.m_holds > 0) return;
    const std::vector<Notice> notices = std::move(m_list.m_heldNotices);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new
    // notices can be kept.
    m_list.m_heldNotices.clear();
    for (const Notice& n : notices) SendMessage(n.window, n.msg, n.wParam, n.lParam);
}

COutMessage* COutMessageList::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_messages[static_cast<size_t>(index)].get();
}
