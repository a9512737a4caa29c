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
// The link operations, the link state machine and the answer parsers go in
// files of their own beside these (KVComFile_link.cpp, KVComFile_tick.cpp,
// KVComFile_intake.cpp, ...), declared in the sections marked below.
//
// Windows that the engine notifies are held as checked handles: a message
// to a window that no longer exists is dropped. GUI thread only.
#pragma once

#include <cstdio>
#include <istream>
#include <string>

#include "engine/KVAppSettings.h"
#include "engine/KVComList.h"
#include "engine/KVProfileBase.h"
#include "engine/OutMessage.h"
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
    void ReadDictionary(std::istream& file);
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
    // Hands the engine an open com log; the engine closes it.
    void AttachComLog(std::FILE* file);

    // --- Life cycle and link operations ---------------------------------------------
    // (Connect, Reconnect, Disconnect, AbortConnect, CancelPending, SuspendPort,
    // ClosePort, EnableOpenErrorBox, WriteWithTimeout, WriteDelayed, TickTimer,
    // SetPolling, IsPolling, IsAutoIntervalZero go here.)

    // --- Link state machine -------------------------------------------------------
    // (CheckOutMessages, IsSilenceExpected, IsSettingsPendingInMeasure,
    // ReportFailed go here.)

    // --- Message intake and answer parsers ------------------------------------------
    // (MessageIn, UpdateSettings, GetTolerance, ParseCompositeMessage,
    // ParseSdiData, ParseSdiCompositeData, ParseTestAnswer, ClassifyXdr,
    // ParseXdr, ParseMwv, ParseXdrByType and the SDI-12 sequence go here.)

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
    bool ReadCommand(std::istream& file, KVComCommand& command);
    bool ReadProperty(std::istream& file, KVComProp& prop);
    bool ReadUnit(std::istream& file, KVComProp& prop, KVComUnit*& lastUnit);
    bool ReadUnitSpan(std::istream& file, KVComProp& prop);
    void QueueSettingsMessage(const std::string& owner, plat::HWND window, int notifyId, const std::string& code,
                              const std::string& text);
    std::string AppendCrcAndTerminator(const std::string& text) const;
    std::string SelectionFor(const std::string& code);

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
    // The serial port (CSerialPort) joins here, with the link operations.
    CKVComList m_dictionary;
    int m_identStep = 0;
    int m_linkOwnedByUpdate = 0;
    int m_managerOpen = 0;
    int m_waitsR5 = 0;
    std::string m_messageText;     // shown by the online monitoring dialog
    plat::HWND m_portOpenListener;
    bool m_composite = false;
    std::FILE* m_comLog = nullptr; // the protocol log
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
};
