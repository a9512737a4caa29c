// KVComFile: the protocol engine. It owns the command dictionary with the
// device's settings, the queue of outstanding commands and (with the link
// operations) the serial port; it builds and queues requests, runs the link
// state machine and parses every answer.
//
// The class is split over several files, one per concern:
//   KVComFile.cpp             construction, accessors, protocol log
//   KVComFile_dictionary.cpp  reading the dictionary file
//   KVComFile_settings.cpp    settings store and parameter selection
//   KVComFile_crc.cpp         CRC and NMEA checksums
//   KVComFile_send.cpp        request building and queueing
//   KVComFile_link.cpp        life cycle, logs and link operations
//   KVComFile_tick.cpp        the link state machine (the tick)
//   KVComFile_intake.cpp      message intake and identification
//   KVComFile_answers.cpp     settings answers
// The parsers of data, test, NMEA and SDI-12 messages go in files of their
// own beside these, declared in the sections marked below.
//
// Windows that the engine notifies are held as checked handles: a message
// to a window that no longer exists is dropped. GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "engine/KVAppSettings.h"
#include "engine/KVComList.h"
#include "engine/KVProfileBase.h"
#include "engine/OutMessage.h"
#include "engine/SerialPort.h"
#include "engine/SettingsWrites.h"
#include "platform/folders.h"
#include "platform/types.h"

// SDI-12 states of the engine (the value 2 is not used).
enum : int {
    SDI_IDLE = 0,
    SDI_WAIT_ACK = 1,
    SDI_WAIT_MEASURE = 3,
    SDI_WAIT_SERVICE = 4,
    SDI_WAIT_DATA = 5,
    SDI_WAIT_ANSWER = 6,
};

// Limits of one settings message.
constexpr int kMaxSettingsMessageLength = 32;
constexpr int kMaxSettingsItems = 6;
// The longest request that the engine's port writes (its write buffer less
// the terminating zero): a settings value that would make a longer one is
// refused before anything is queued.
constexpr int kMaxRequestLength = kEngineWriteBufferSize - 1;

// The text that the tick writes for a queued request: the NMEA queries for
// the XDR and MWV keys, the queued text as it stands for the address query
// and the address, in the SDI-12 protocols S and R the "?X" form for
// settings, factory and analog-input commands, else "?" in place of the
// first character.
std::string RequestWriteText(const std::string& key, const std::string& queuedText, const std::string& protocol,
                             const std::string& address);

// True when a value may go into a request: it holds none of the characters
// that would end or change the command (",", "=", "!", "?", CR, LF).
bool IsSafeRequestValue(const std::string& value);

// A line in the assignment-list form of answers and data messages: the
// address (one character), the command code up to the first comma, then
// comma-separated PropertyID=value items. Trailing white space is removed
// first; items of one character are skipped.
struct AssignmentList {
    std::string code;  // as it stands in the line; empty when the first comma is the first character
    std::vector<std::pair<std::string, std::string>> items;  // PropertyID and value, in line order
    // An empty item, an item without "=" at its second character or later,
    // or a first comma at the first character: items holds what came before.
    bool malformed = false;
};
AssignmentList SplitAssignmentList(const std::string& line);
// The text up to the next comma, removed from rest with the comma; all of
// rest when no comma is left.
std::string TakeUpToComma(std::string& rest);
// A data command's value as it is stored: its last character becomes the
// second value (the unit or status letter, empty for an empty value) and is
// cut from the value only when it is no digit, so a field without a unit
// letter keeps its last digit.
std::string DataValueOf(const std::string& value, std::string& value2);

// The main view's side of the SDI-12 sequence: the engine calls it on its
// owner window when a measurement has been announced (the measurement
// number 1 to 4, or 0, and the announced wait in seconds).
class KVLastMessageTarget {
public:
    virtual ~KVLastMessageTarget() = default;
    virtual void SetLastMessage(int kind, int seconds) = 0;
};

// Where the answer to "?XXU,M!" ("0XXU,M=P", or "0xXU,M=P" + CRC) begins in
// a received line: the place of its address, also after leading garbage;
// npos in a line without it. Of two, the last.
size_t IdentificationAnswerAt(const std::string& line);

class KVComFile : public KVProfileBase {
public:
    explicit KVComFile(KVAppSettings& app);
    KVComFile(const KVComFile&) = delete;
    KVComFile& operator=(const KVComFile&) = delete;

    // --- Settings store (KVProfileBase) and parameter selection ----------------
    void SetValue(const std::string& command, const std::string& propertyId, const std::string& value,
                  int mode) override;
    // Empty text for a missing or unsupported command, "#" for a missing property.
    std::string GetValue(const std::string& command, const std::string& propertyId) override;
    virtual ~KVComFile();

    std::string GetValue2(const std::string& command, const std::string& propertyId) const;
    std::string GetValueNoLast(const std::string& command, const std::string& propertyId) const;
    std::string GetUnitDesc(const std::string& command, const std::string& propertyId);
    // 0 not selected, 1 in the command's own message, 2 in the composite
    // message only, 3 in both (firstOnly: the own message alone).
    int IsParameterSelected(const std::string& code, int position, bool firstOnly);
    void MarkAvailability(const std::string& code);
    CKVComList& GetDictionary() { return m_dictionary; }
    const CKVComList& GetDictionary() const { return m_dictionary; }

    // --- Dictionary file --------------------------------------------------------
    // Reads the file from the working folder, or from the executable's
    // folder when it is not there. Always returns 1.
    int LoadDictionary(const std::string& fileName);
    // Reads the dictionary from an open file. Malformed lines (a missing or
    // stray structure line, a value line with a wrong closing part) are
    // reported in one box that names the path and every such line's number;
    // the reading goes on as the structure lines say.
    void ReadDictionary(std::istream& file, const std::string& path = {});
    static void TrimToTag(std::string& line);

    // --- CRC and checksums ------------------------------------------------------
    std::string CalcCrc(const std::string& text) const;
    plat::BOOL VerifyCrc(const std::string& text, const std::string& crc) const;
    static std::string CalcNmeaChecksum(const std::string& sentence);
    static plat::BOOL VerifyNmeaChecksum(const std::string& sentence, const std::string& checksum);

    // --- Command building and queueing --------------------------------------------
    void QueueCommand(const std::string& owner, plat::HWND window, int notifyId, int kind, int interval,
                      const std::string& code);
    void SendSettings(const std::string& owner, plat::HWND window, int notifyId, const std::string& code);
    void StartReadout(const std::string& owner, plat::HWND window);
    void CancelMessages(const std::string& key, const std::string& owner);
    int GetCommandState(const std::string& code, bool firstOnly);
    plat::BOOL IsCommandActive(const std::string& code, bool ownMessage);
    std::string GetTerminator() const;
    int GetTerminatorLength() const;
    static plat::BOOL IsValidProtocol(const std::string& letter);
    std::string GetDeviceId();
    void SetDeviceId(const std::string& id) { m_deviceId = id; }
    static std::string BuildReadRequest(const std::string& settings);

    // --- Protocol log -----------------------------------------------------------
    // One time-stamped line in the com log, when one is open.
    void Log(const std::string& text);
    std::string GetComLogPath() const { return m_comLog.Path(); }

    // --- Life cycle and link operations ---------------------------------------------
    // The constructor opens the port log (through the port) and the com log
    // ("KVRConf-ComLog_%d.txt" in the local application-data folder, the
    // first number that no other instance holds); the destructor ends the
    // port's reader before anything else goes, so that bytes still being
    // delivered meet a whole engine.
    //
    // Opens the port with the application's serial settings (event mask 9,
    // write buffer 512); on success starts the reader, empties address and
    // protocol letter, writes the wake-up "?XZM!" and sets the identification
    // step to 1; on failure the port number becomes 0. Either way the link
    // starts down: the connected flag and the last code are cleared and no
    // value counts as reported (KVComProp::IsReported); the read-out flag is
    // kept.
    void Connect(plat::HWND owner);
    void Reconnect();
    // WM_KV_DISCONNECTED (1, 1) to every owner registration, every other
    // record freed; last code, address, protocol letter, read-out and
    // connected flags cleared; the status panes show "Disconnected.", "", "".
    // The port stays open. The registrations are told last, of a link that
    // is down in every respect (inside a tick or a hold: when it ends).
    void Disconnect();
    void AbortConnect();
    void CancelPending();
    void SuspendPort();
    void ClosePort();
    void EnableOpenErrorBox();
    // m_iTimerCount := three reply time units, then the write.
    void WriteWithTimeout(const std::string& text);
    // Sleeps 200 ms, then as WriteWithTimeout.
    void WriteDelayed(const std::string& text);
    void TickTimer();
    void SetPolling(const std::string& protocol, int polling);
    plat::BOOL IsPolling() const;
    plat::BOOL IsAutoIntervalZero();
    CSerialPort& GetPort() { return m_port; }
    int GetTimerCount() const { return m_iTimerCount; }
    int GetAddressQueryCount() const { return m_addressQueryCount; }
    int GetRetryTicks() const { return m_retryTicks; }
    plat::BOOL IsReplyAwaited() const { return m_replyAwaited; }
    // Shows a link box ("Connection established.", "Disconnected.") from the
    // GUI thread's queue, after the message or tick being handled: a box's
    // modal loop never runs inside the tick or the receive path (where it
    // would let the tick and the parser run again half-way through their own
    // work). One link box at a time: a box that the link has outrun (posted
    // or standing) goes when the link changes and the new one shows in its
    // place; the text that is posted or stands already is not posted again.
    static void PostLinkBox(const std::string& text, plat::UINT type);

    // --- Link state machine -------------------------------------------------------
    // One tick (the view calls it once per tick of its timer while a port is
    // open): the silence test, the answer in progress, at most one record
    // written, or the reply time counted, retried or given up; declares the
    // link up. 0 after a disconnect for silence and when the link is up and
    // nothing was picked; 1 otherwise.
    int CheckOutMessages();
    // The composite message is on and has no wind, PTU or precipitation field.
    plat::BOOL IsSilenceExpected();
    // An SDI-12 measurement runs and a settings request waits behind it.
    plat::BOOL IsSettingsPendingInMeasure() const;
    // A record of the key is to be written again: put back for its resend,
    // or written with a resend to come (fewer than three writes so far).
    bool HasWritesLeft(const std::string& key) const;
    // WM_KV_COMMAND_FAILED to the record's window (when the dictionary has the
    // command), then the record released and the last code emptied.
    void ReportFailed(COutMessage* record);
    // A record that the walk neither writes nor waits for (its rules 6.2 and
    // 6.4 to 6.7): a poll while the manager is open, a registration, an
    // automatic mode's data request met before, a data message without a
    // selected parameter, the test listener.
    bool IsPassedOverByWalk(const COutMessage& record);
    // The request written that waits for its answer, the first that the walk
    // meets; nullptr when none does.
    COutMessage* AwaitedRequest();

    // --- Message intake and answer parsers ------------------------------------------
    // Intake and settings answers (KVComFile_intake.cpp, KVComFile_answers.cpp).
    //
    // One received line without its line end: logged, used to identify the
    // device, parsed by the protocol letter, and matched to the waiting
    // records. Always true; answeredCode gets the code that the line answered.
    // The windows of the records are told once the line has been taken whole
    // (COutMessageList::NoticeHold); a line that comes while one is being
    // taken is taken after it.
    bool MessageIn(const std::string& line, std::string& answeredCode);
    // An assignment list "<address><code>,<id>=<value>,..." into the model.
    // False, and nothing stored, for the late answer of an earlier write of
    // the command while a later write of it waits (CSettingsWrites).
    bool UpdateSettings(const std::string& answer, std::string& answeredCode, int& commandId, bool& allConfirmed);
    static double GetTolerance(const std::string& code, const std::string& propertyId);
    // Whether a settings answer of the code answers the write of it that
    // waits (or no write waits); false for the late answer of an earlier one.
    bool IsAnswerToAwaitedWrite(const std::string& code, const std::string& answer);
    // The unidentified mode mark that MessageIn stores as protocol letter.
    static constexpr char kUnidentifiedMode = '\xD6';

    // Parsers of data, test, NMEA and SDI-12 messages that MessageIn calls
    // (KVComFile_data.cpp, KVComFile_test.cpp, KVComFile_nmea.cpp,
    // KVComFile_sdi.cpp).
    bool ParseCompositeMessage(const std::string& line, std::string& answeredCode, int& commandId,
                               bool& allConfirmed);
    bool ParseTestAnswer(const std::string& line, int& commandId);
    // A line that begins with "$" in protocol Q or N.
    void MessageInNmea(const std::string& line);
    // Every line in protocol S or R, after MessageIn's entry steps.
    void MessageInSdi(const std::string& line, std::string& answeredCode);

    // Data messages, test answers, NMEA sentences and the SDI-12 answer
    // sequence, beside the declarations above:
    //
    // ParseCompositeMessage: the composite message R0 (r0) into R1 to R4 (r1
    // to r4); false for an empty code, a code that the dictionary lacks or a
    // malformed item (values before it stay stored); allConfirmed is true
    // once the code is not empty.
    // ParseTestAnswer: a test-mode line (address, comma, readings) into WT,
    // PT, RT or AT by the test selection ("XU", "T"); the "TR" listener's
    // window is told with WM_KV_COMMAND_DONE (the command's id, 1).
    // MessageInNmea: stores the sentence and releases the records that wait
    // for its pseudo-commands; MessageIn then clears the reply-awaited flag
    // and keeps the last sent code.
    // MessageInSdi: follows the SDI-12 exchange, writes its follow-up
    // commands, stores answers and data and releases the waiting records;
    // leaves the reply-awaited flag as the exchange needs it.
    //
    // One SDI-12 data answer (address, then values that begin with their
    // sign) into the measurement command key (MC1 to MC4): true when the
    // measurement is complete, false when further data answers are to be
    // fetched. commandId is 0 for an answer of the address alone.
    bool ParseSdiData(const std::string& answer, const std::string& key, int& commandId);
    // The same for the composite measurement (key MC1): the values fill the
    // composite parameters of MC1 to MC4, every other parameter "Missing".
    bool ParseSdiCompositeData(const std::string& answer, const std::string& key, int& commandId);
    // NMEA: the XDR kind 0 (no known transducer), 1 to 5 (XDRW, XDRP, XDRR,
    // XDRA or XDRS alone) or 6 (several groups).
    int ClassifyXdr(const std::string& sentence);
    // Store an XDR or MWV sentence; false (nothing stored) on a wrong checksum.
    bool ParseXdr(const std::string& sentence);
    bool ParseMwv(const std::string& sentence);
    // Stores an XDR sentence into the group of its first transducer's type
    // and returns that group, or nullptr.
    KVComCommand* ParseXdrByType(const std::string& sentence);
    // SDI-12 bookkeeping of the running measurement.
    int GetMeasureWait() const { return m_measureWait; }
    // The wait announced for the measurement MC1..MC4 (number 1 to 4), 0 otherwise.
    int GetMeasureWaitOf(int number) const;
    int GetAnnouncedValueCount() const { return m_announcedValues; }
    void SetAnnouncedValueCount(int count) { m_announcedValues = count; }
    int GetConsumedValueCount() const { return m_consumedValues; }
    int GetDataRequestIndex() const { return m_dataRequestIndex; }
    std::string GetSdiCommand() const { return m_sdiCommand; }
    void SetMeasureNumber(int number) { m_measureNumber = number; }
    int GetMeasureNumber() const { return m_measureNumber; }

private:
    void DispatchPseudoCommand(const std::string& name);
    void EndMeasurementCount();
    void WriteSdiCommand(const std::string& text);
    void CompleteSdiMeasurement(int commandId);
    void OnSdiMeasurementAnswer(const std::string& line);
    void OnSdiDataAnswer(const std::string& line);
    int m_measureWaits[4] = {0, 0, 0, 0};  // announced wait of MC1..MC4 (s)

public:
    // --- Accessors ------------------------------------------------------------------
    void SetPollingInterval(int seconds) { m_pollingInterval = seconds; }
    int GetPollingInterval() const { return m_pollingInterval; }
    void SetProgramming(int flag) { m_programming = flag; }
    int IsProgramming() const { return m_programming; }
    void SetFastMode(int flag) { m_fastMode = flag; }
    int IsFastMode() const { return m_fastMode; }
    void SetIdentStep(int step) { m_identStep = step; }
    int GetIdentStep() const { return m_identStep; }
    void SetLinkOwnedByUpdate(int flag) { m_linkOwnedByUpdate = flag; }
    int IsLinkOwnedByUpdate() const { return m_linkOwnedByUpdate; }
    void SetManagerOpen(int flag) { m_managerOpen = flag; }
    int IsManagerOpen() const { return m_managerOpen; }
    void SetWaitsR5(int flag) { m_waitsR5 = flag; }
    int GetWaitsR5() const { return m_waitsR5; }
    void SetPortOpenListener(plat::HWND window) { m_portOpenListener = window; }
    plat::HWND GetPortOpenListener() const { return m_portOpenListener; }
    void SetComposite(bool composite) { m_composite = composite; }
    bool IsComposite() const { return m_composite; }
    void SetOwnerWnd(plat::HWND window) { m_ownerWnd = window; }
    plat::HWND GetOwnerWnd() const { return m_ownerWnd; }
    void SetFrame(plat::HWND frame) { m_frame = frame; }
    plat::HWND GetFrame() const { return m_frame; }
    void SetAddress(const std::string& address) { m_address = address; }
    std::string GetAddress() const { return m_address; }
    void SetProtocol(const std::string& letter) { m_protocol = letter; }
    std::string GetProtocol() const { return m_protocol; }
    void SetPortNumber(int number) { m_portNumber = number; }
    int GetPortNumber() const { return m_portNumber; }
    void SetReadoutActive(int flag) { m_readoutActive = flag; }
    int IsReadoutActive() const { return m_readoutActive; }
    int IsConnected() const { return m_connected; }
    std::string GetLastCode() const { return m_lastCode; }
    plat::BOOL HasLastCode() const { return !m_lastCode.empty(); }
    void SetSDIMode(int state) { m_sdiMode = state; }
    int GetSDIMode() const { return m_sdiMode; }
    std::string GetMessageText() const { return m_messageText; }
    COutMessageList& GetQueue() { return m_queue; }
    KVAppSettings& GetApp() { return m_app; }

private:
    // Link operations and intake (KVComFile_link.cpp, KVComFile_intake.cpp).
    void OnPortVanished();
    void ShowDisconnectedBox();
    void TakeLine(const std::string& line, std::string& answeredCode);
    void ForgetReportedValues();
    void IntakeBeforeMode(const std::string& line, std::string& answeredCode);
    void IntakeByProtocol(const std::string& line, const std::string& messageCode, std::string& answeredCode);
    bool CrcPasses(const std::string& line) const;
    bool AnswersModeChange(const std::string& messageCode) const;
    void TakeIdentityFromModel();
    // A value the device reported outside a settings answer (its identification).
    void TakeReportedValue(const std::string& code, const std::string& id, const std::string& value);

    void QueueSettingsMessage(const std::string& owner, plat::HWND window, int notifyId, const std::string& code,
                              const std::string& text);
    std::string AppendCrcAndTerminator(const std::string& text) const;
    std::string SelectionFor(const std::string& code);
    // The sensor options ("XF","f") and a code's selection text, which say
    // whether each value of the code is selected (IsParameterSelected); the
    // code's sensor (1 ... 4, 0 for none) and whether the code is "XF".
    struct ParameterSelection {
        std::string options;
        std::string selection;
        int sensor = 0;
        bool ofOptions = false;
        int StateOf(int position, bool firstOnly) const;
    };
    ParameterSelection SelectionOfParameters(const std::string& code);

    KVAppSettings& m_app;

    // Fields in the order of the engine's data model.
    int m_pollingInterval = 0;     // seconds between the view's polls
    int m_addressQueryCount = 0;   // "?" requests written
    int m_measureWait = 0;         // SDI-12: announced measurement wait (s)
    int m_announcedValues = 0;     // SDI-12: announced value count
    int m_consumedValues = 0;      // SDI-12: values already taken
    int m_dataRequestIndex = 0;    // SDI-12: number of the next "?D%d!"
    int m_programming = 0;         // the firmware update programs the device
    int m_resetDone = 0;           // SDI-12: the reset ahead of a request was written
    int m_fastMode = 0;
    COutMessageList m_queue;
    CSerialPort m_port;
    CKVComList m_dictionary;
    int m_identStep = 0;
    int m_linkOwnedByUpdate = 0;
    int m_managerOpen = 0;
    int m_waitsR5 = 0;
    std::string m_messageText;     // shown by the online monitoring dialog
    plat::HWND m_portOpenListener;
    bool m_composite = false;
    plat::LogFile m_comLog;  // the protocol log, written through its buffer
    int m_portNumber = 0;          // 0 = no port open
    int m_connected = 0;
    std::string m_address;         // one character; empty until identified
    std::string m_protocol;        // one letter; empty until identified
    int m_readoutActive = 0;
    std::string m_lastCode;        // key of the request written last
    int m_retryTicks = 0;
    int m_replyAwaited = 0;
    plat::HWND m_ownerWnd;         // the main view
    plat::HWND m_frame;            // the main frame
    int m_sdiMode = SDI_IDLE;
    int m_iTimerCount = 0;         // reply timer in ms
    std::string m_sdiCommand;
    int m_measureNumber = 0;       // 1..4 while MC1..MC4 runs
    std::string m_deviceId;        // id of factory writes
    // Received lines that wait for the one being taken, with their numbers.
    std::deque<std::pair<uint64_t, std::string>> m_pendingLines;
    uint64_t m_linesQueued = 0;
    bool m_takingLine = false;
    CSettingsWrites m_settingsWrites;  // the writes whose answers may still come
};
