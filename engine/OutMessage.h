// The outstanding-command queue: every request to the device, periodic
// poll, owner registration and test-reading listener is a COutMessage in the
// engine's COutMessageList. Records are reused in place, never deleted
// singly; walks run from the oldest record (the head) to the newest.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

enum : int {
    OMS_FREE = 0,     // free record (id 0), reused by AddMessage
    OMS_WAITING = 1,  // waiting to be sent
    OMS_SENT = 2,     // written to the port, answer awaited
};

enum : int {
    OMK_SEND_ONCE = 1,      // one-shot request, freed after its answer
    OMK_POLL = 2,           // periodic request
    OMK_OWNER = 3,          // owner registration (key "DO"), never sent
    OMK_POLL_AUTO = 4,      // periodic request whose unasked answers are taken too
    OMK_SEND_ONCE_SDI = 5,  // one-shot request in the SDI-12 protocols
    OMK_POLL_ALT = 6,       // periodic SDI-12 measurement MC1..MC4
    OMK_LISTEN = 7,         // test-mode listener (key "TR"), never sent
    OMK_NOTIFY = 8,         // notice, told on every tick until its answer
};

class COutMessage {
public:
    COutMessage(const std::string& owner, plat::HWND window, int notifyId, int kind, int interval,
                const std::string& key);
    virtual ~COutMessage() = default;

    // Re-initialises a free record like the constructor; the text stays.
    void Set(const std::string& owner, plat::HWND window, int notifyId, int kind, int interval,
             const std::string& key);
    // Frees the record; the sent-once flag keeps its value.
    void Reset();
    // After an answer or a cancellation: periodic kinds are re-armed with
    // their resends whole again (a poll that was answered has its three
    // writes for the next loss), registrations stay, every other kind is freed.
    void AfterDispatch();
    // Sends WM_KV_COMMAND_DONE (ok) or WM_KV_COMMAND_FAILED to the window,
    // lParam 1. A window that no longer exists is not reached.
    void Notify(int wParam, int ok);
    // Back to waiting; counts a resend unless the key is "?" and flag is 0.
    void Retry(int flag);
    // Written and not yet answered: sent, or a one-shot request put back
    // for a resend (its answer may still come before it is written again).
    bool IsAnswerOwed() const;
    // Seconds since the time stamp, whole days of the difference left out.
    int GetElapsedSeconds() const;
    void Restamp();
    std::string GetTextTail() const;

    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    std::string GetKey() const { return m_key; }
    void SetKey(const std::string& key) { m_key = key; }
    std::string GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    std::string GetOwner() const { return m_owner; }
    int GetNotifyId() const { return m_notifyId; }
    int GetResendCount() const { return m_resendCount; }
    int GetInterval() const { return m_interval; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int IsSentOnce() const { return m_sentOnce; }
    void SetSentOnce(int sentOnce) { m_sentOnce = sentOnce; }
    plat::HWND GetWindow() const { return m_window; }
    int64_t GetTimeStamp() const { return m_timeStamp; }

private:
    int m_state = OMS_WAITING;
    int m_id = 0;
    int m_interval = 0;     // seconds, periodic kinds
    int m_kind = 0;
    int m_resendCount = 0;
    int64_t m_timeStamp = 0;  // system time in whole seconds; 0 for a free record
    std::string m_owner;
    int m_notifyId = 0;
    plat::HWND m_window;
    std::string m_key;      // what an answer is matched by
    std::string m_text;     // the request as built, with CRC and terminator
    int m_sentOnce = 0;
};

class COutMessageList {
public:
    COutMessageList() = default;
    ~COutMessageList() { RemoveAllMessages(); }
    COutMessageList(const COutMessageList&) = delete;
    COutMessageList& operator=(const COutMessageList&) = delete;

    // Reuses the first free record from the head or appends a new one;
    // gives it the next id. The caller sets the text.
    COutMessage* AddMessage(const std::string& owner, plat::HWND window, int notifyId, int kind, int interval,
                            const std::string& key);
    int NextId() { return ++m_counter; }
    // The first record with that key that waits for an answer: one that is
    // owed one (COutMessage::IsAnswerOwed), or of kind OMK_POLL_AUTO or
    // OMK_LISTEN.
    COutMessage* FindPending(const std::string& key) const;
    // The request to be written once (OMK_SEND_ONCE, OMK_SEND_ONCE_SDI) not
    // yet written that was made first; nullptr when there is none.
    COutMessage* OldestUnsentRequest() const;
    // Releases every record with that key that is owed an answer or of kind
    // OMK_POLL_AUTO or OMK_NOTIFY and then tells its window (WM_KV_COMMAND_DONE
    // when ok, else WM_KV_COMMAND_FAILED; wParam, 1); returns how many. The
    // records are settled before any window is told.
    int DispatchReply(int wParam, const std::string& key, int ok);
    // 0 while some record has that owner tag and notify id, else 1.
    int IsOwnerFree(const std::string& owner, int notifyId) const;
    // True while some record of that owner tag has that key: a request still
    // queued or awaiting its answer (the one being answered is released
    // before its window is told).
    bool HasRequest(const std::string& owner, const std::string& key) const;
    COutMessage* FindById(int id) const;
    void FreeMessage(COutMessage* message);
    void RemoveAllMessages();

    // The engine's notices to the records' windows (WM_KV_*) go through
    // Tell: sent at once, or, while a NoticeHold stands, kept and sent in
    // order once the last hold has ended. The engine holds them while it
    // changes its state (a received line, a tick, a disconnect), so a window
    // is told only of a settled engine, and a box or a window that its
    // handler opens holds nothing of the engine's work.
    void Tell(plat::HWND window, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
    // WM_KV_COMMAND_DONE (ok) or WM_KV_COMMAND_FAILED (wParam, 1) to the
    // record's window, through Tell.
    void Notify(const COutMessage& record, int wParam, int ok);
    class NoticeHold {
    public:
        explicit NoticeHold(COutMessageList& list) : m_list(list) { ++m_list.m_holds; }
        ~NoticeHold();
        NoticeHold(const NoticeHold&) = delete;
        NoticeHold& operator=(const NoticeHold&) = delete;

    private:
        COutMessageList& m_list;
    };

    // Walks by position from the head: records appended during a walk are
    // not visited when the walk keeps the count it started with.
    int GetCount() const { return static_cast<int>(m_messages.size()); }
    COutMessage* GetAt(int index) const;

private:
    struct Notice {
        plat::HWND window;
        plat::UINT msg;
        plat::WPARAM wParam;
        plat::LPARAM lParam;
    };
    std::vector<std::unique_ptr<COutMessage>> m_messages;  // oldest first
    int m_counter = 0;
    int m_holds = 0;
    std::vector<Notice> m_heldNotices;  // in the order told
};
