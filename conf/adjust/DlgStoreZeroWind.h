// CDlgStoreZeroWind: Set Zero Wind (dialog 175). It shows the zero-wind
// offsets ("WF", "0".."5") that the device holds, proposes for each path the
// mean time of flight of the newest rows of the wind adjustment's lists
// (4 x the averaging time ("WU", "A") rows; without such rows no proposal,
// the edit stays empty), and Store sends the offsets whose edits hold a
// number that differs. Owner tag "ZEROWIND".
//
//     CDlgStoreZeroWind zero(nullptr);
//     zero.m_pList1 = &list1109; zero.m_pList2 = &list1112; zero.m_pList3 = &list1115;
//     zero.m_pKVComFile = &engine;
//     zero.DoModal();             // always IDOK
//
// A Store while the link is down ends the dialog without setting or sending
// anything.
#pragma once

#include <string>

#include "conf/KVOwnerDlg.h"
#include "engine/KVComFile.h"
#include "platform/gui/controls.h"

class CDlgStoreZeroWind : public CKVOwnerDlg {
public:
    static constexpr int kTemplateId = 175;

    explicit CDlgStoreZeroWind(plat::CWnd* parent = nullptr);

    plat::CListCtrl* m_pList1 = nullptr;  // 1109: NE, EN
    plat::CListCtrl* m_pList2 = nullptr;  // 1112: ES, SE
    plat::CListCtrl* m_pList3 = nullptr;  // 1115: SN, NS

    int GetRowCount() const { return m_rowCount; }

protected:
    void DoDataExchange(plat::CDataExchange* dx) override;
    plat::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    plat::BOOL OnHelpInfo(plat::HELPINFO* info) override;
    void OnCommandDone(plat::WPARAM commandId) override;

private:
    void ShowStoredOffsets();
    void ComputeOffsets();

    int m_rowCount = 0;
    std::string m_stored[6];
    int m_storeAwaited = 0;
};
