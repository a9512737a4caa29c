// CDlgSensorSetup: the modal dialog "Sensor Settings" (template 154). The
// user changes the units, intervals, averaging, direction correction and
// precipitation counter settings of the connected device: properties of
// "WU" (wind), "TU" (PTU) and "RU" (precipitation).
//
// A field is active only while a parameter that it concerns is selected in
// the device's messages and its sensor is present (the rules of
// DlgSensorSetup_rules.h). The averaging time and the wind update interval
// are sent as soon as the user commits one of them (Enter, or releasing the
// slider); every other change is sent on OK, which waits for the answers
// (owner "SENSET", notify id 3, every 500 ms) and then ends with IDOK.
// Cancel sends those two back to the values the device had when the dialog
// opened, waits and ends with IDOK; without such a change it ends with
// IDCANCEL at once. After OK nothing is sent back: a link lost during OK's
// wait and back closes the dialog with the user's values on the device.
//
// The main view's sensor settings command runs it:
//
//     CDlgSensorSetup dlg;               // no parent
//     dlg.SetEngine(&m_engine);
//     dlg.SetProfile(m_profile.get());   // source of Defaults
//     if (dlg.DoModal() == IDOK && m_engine.IsConnected()) ...   // show the intervals again
//
// Decisions beyond the plain steps:
// - OK writes an overflow limit only when the pair holds a valid limit
//   (100 .. 65535); a rejected typed limit keeps the device's value.
// - OK checks the direction correction as typed (a whole number from -180
//   to 180, else the pair's message) and writes it as a number; a rejected
//   text is not written.
// - The averaging time is limited to 12 times the update interval only when
//   the interval is a real one (1 s or more).
// - A pair shows the device's value also when its scale rejects it ("0 s"),
//   with the pair's box; a pair whose text is still the one shown from the
//   device is not read again on OK, so its value is not written. Defaults
//   leaves a field whose value the profile lacks as it is.
// - The refresh of the two wind pairs after a "WU" answer shows no message
//   box for a value the pair cannot show (it runs inside the engine's
//   receive path, where no modal loop may run).
#pragma once

#include <map>
#include <string>

#include "conf/settings/DlgConventions.h"
#include "controls/KVSEdit.h"
#include "controls/KVSlider.h"
#include "platform/gui/controls.h"

class CDlgSensorSetup : public CKVSettingsDlg {
public:
    static constexpr plat::UINT kTemplateId = 154;
    static constexpr int kRegistrationId = 1;
    static constexpr int kSendNotifyId = 3;
    static constexpr plat::UINT kPollMs = 500;

    explicit CDlgSensorSetup(plat::CWnd* parent = nullptr);
    ~CDlgSensorSetup() override = default;

    int IsSending() const { return m_sending; }
    int GetSavedUpdateInterval() const { return m_savedUpdateInterval; }
    int GetSavedAveragingTime() const { return m_savedAveragingTime; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;
    void OnCommandDone(plat::WPARAM commandId) override;
    void OnOwnerFree(int notifyId) override;
    void OnDisconnected() override;

private:
    void OnValueEntered(int notifyId, int value);
    void OnDefaults();
    void OnAutoReportBasisChange();
    void OnRainUnitChange();
    void OnHailUnitChange();
    void OnCounterResetChange();
    void OnWindUpdateReleased() { m_windUpdateEdit.CommitValue(); }
    void OnAveragingReleased() { m_averagingEdit.CommitValue(); }

    void BindPairs();
    void FillFromDevice();
    void SendChanges();
    void CommitUnitChoice(const char* command, const char* propertyId, plat::CComboBox& box);
    void UpdateOverflowRanges();
    void RestoreWindIntervals();

    // Field loaders: the value as a decimal integer shown in the pair.
    void SetEditFromDevice(CKVSEdit& edit, const char* command, const char* propertyId, bool report = true);
    void SetEditFromProfile(CKVSEdit& edit, const char* command, const char* propertyId);
    void SetDirectionFromDevice(const char* command, const char* propertyId);
    void SetDirectionFromProfile(const char* command, const char* propertyId);
    void ShowDirection(int value);
    void ShowLimitInNewScale(CKVSEdit& edit);
    // The text a pair's edit showed when it was filled from the device; a
    // pair whose text is still that one is not read again on OK.
    void RememberShown(const CKVSEdit& edit);
    bool IsEdited(const CKVSEdit& edit) const;
    // A box filled with the property's unit texts, showing the device's unit.
    void FillBox(plat::CComboBox& box, const char* command, const char* propertyId);
    // A box's unit set from the profile's value; true when a unit matched.
    bool SelectFromProfile(plat::CComboBox& box, const char* command, const char* propertyId);

    bool IsLinkUp() const;
    bool IsOn(const char* dataCode) const;
    bool IsProfileChosen() const;
    static std::string BoxText(plat::CComboBox& box);
    static void EnablePair(CKVSEdit& edit, bool enable);
    static void ResetPair(CKVSEdit& edit);
    void DisableValueControls();

    int m_sending = 0;
    bool m_okPressed = false;  // OK was pressed: nothing is restored after it
    int m_savedUpdateInterval = 0;
    int m_savedAveragingTime = 0;
    std::map<const CKVSEdit*, std::string> m_shownTexts;

    plat::CComboBox m_gustBox;
    plat::CComboBox m_speedUnitBox;
    plat::CComboBox m_samplingBox;
    CKVSlider m_directionSlider;
    CKVSEdit m_directionEdit;
    CKVSlider m_averagingSlider;
    CKVSEdit m_averagingEdit;
    CKVSlider m_windUpdateSlider;
    CKVSEdit m_windUpdateEdit;
    plat::CComboBox m_temperatureUnitBox;
    plat::CComboBox m_pressureUnitBox;
    CKVSlider m_ptuUpdateSlider;
    CKVSEdit m_ptuUpdateEdit;
    plat::CComboBox m_rainUnitBox;
    plat::CComboBox m_hailUnitBox;
    plat::CComboBox m_counterResetBox;
    plat::CComboBox m_reportBasisBox;
    CKVSlider m_reportIntervalSlider;
    CKVSEdit m_reportIntervalEdit;
    CKVSlider m_rainLimitSlider;
    CKVSEdit m_rainLimitEdit;
    CKVSlider m_hailLimitSlider;
    CKVSEdit m_hailLimitEdit;
    plat::CButton m_okButton;
    plat::CButton m_defaultsButton;
};
