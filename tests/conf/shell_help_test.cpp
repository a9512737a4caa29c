// The help of both programs (res/help/): every window has its page, every
// link of a page leads somewhere; and a page as the help window shows it,
// opened from a dialog of KVRConf.
#include <QTextBrowser>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/gui/help.h"
#include "platform/gui/resource.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/file_bytes.h"
#include "sim/build_paths.h"

using namespace plat;

namespace {

namespace fs = std::filesystem;

const fs::path kHelp = fs::path(build_paths::SourceDir()) / "res" / "help";

// pages.txt: window id -> page (with its anchor).
std::map<int, std::string> PagesOf(const fs::path& folder) {
    std::map<int, std::string> pages;
    std::istringstream in(ReadFileBytes(folder / "pages.txt"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, page;
        if (fields >> id >> page && id[0] != '#') pages[std::stoi(id)] = page;
    }
    return pages;
}

// "page.html#anchor" names a file of the folder, and the anchor a name in it.
bool Resolves(const fs::path& folder, const std::string& target) {
    const size_t hash = target.find('#');
    const fs::path file = folder / target.substr(0, hash);
    if (!fs::is_regular_file(file)) return false;
    return hash == std::string::npos ||
           ReadFileBytes(file).find("name=\"" + target.substr(hash + 1) + "\"") != std::string::npos;
}

TEST(HelpPages, EveryWindowOfBothProgramsHasAPageAndEveryLinkLeadsToOne) {
    // The windows of KVRConf: its dialog templates (but the monitoring
    // table's plain frame, which no window shows), the main window, and the
    // adjustment and manager dialogs whose templates come with their code.
    std::set<int> confWindows = {127, 137, 146, 225};
    for (const auto& entry : fs::directory_iterator(fs::path(build_paths::SourceDir()) / "res" / "conf" / "DIALOG"))
        if (entry.path().extension() == ".dlg" && entry.path().stem() != "133")
            confWindows.insert(std::stoi(entry.path().stem().string()));
    const std::map<int, std::string> conf = PagesOf(kHelp / "KVRconf");
    for (int id : confWindows) EXPECT_TRUE(conf.count(id)) << "KVRConf's window " << id << " has no page";
    EXPECT_TRUE(PagesOf(kHelp / "KVRMonitor").count(153)) << "KVRMonitor's connection dialog";

    for (const char* program : {"KVRconf", "KVRMonitor"}) {
        const fs::path folder = kHelp / program;
        ASSERT_TRUE(fs::is_regular_file(folder / "index.html")) << program;
        for (const auto& [id, page] : PagesOf(folder)) EXPECT_TRUE(Resolves(folder, page)) << program << " " << id << " " << page;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".html") continue;
            const std::string html = ReadFileBytes(entry.path());
            EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << entry.path();
            EXPECT_TRUE(std::regex_search(html, std::regex("<title>[^<]+</title>"))) << entry.path();
            EXPECT_LE(html.size(), kMaxHelpPageBytes) << entry.path() << " would be refused";
            EXPECT_EQ(HelpPageRefusal(html), "") << entry.path();
            const std::regex link("href=\"([^\"]+)\"");
            for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
                const std::string target = (*it)[1];
                EXPECT_TRUE(Resolves(folder, target)) << entry.path().filename() << " links to " << target;
            }
        }
    }
}

// The programs write their logs, the profile trace and the update's backup
// to $XDG_STATE_HOME/KVR: every path of the pages in the state folder names
// that folder.
TEST(HelpPages, TheLogsThePagesNameLieInTheProgramsStateFolder) {
    const std::regex statePath("~/\\.local/state[^<\\s]*");
    int paths = 0;
    for (const char* program : {"KVRconf", "KVRMonitor"})
        for (const auto& entry : fs::directory_iterator(kHelp / program)) {
            const std::string html = ReadFileBytes(entry.path());
            for (auto it = std::sregex_iterator(html.begin(), html.end(), statePath); it != std::sregex_iterator();
                 ++it, ++paths) {
                const std::string path = it->str();
                EXPECT_TRUE(path == "~/.local/state/KVR" || path.rfind("~/.local/state/KVR/", 0) == 0)
                    << entry.path().filename() << " names " << path;
            }
        }
    EXPECT_GE(paths, 5) << "the port logs of both programs, the profile trace, the backup";
}

class HelpWindowTest : public test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        SetResourceProgram("conf");
    }
    void TearDown() override {
        CloseHelpWindow();
        GuiTest::TearDown();
    }
};

// The help beside the test program (the build copies it there, as beside
// the programs) opens at the dialog's page when a control asks.
TEST_F(HelpWindowTest, AControlsHelpShowsItsDialogsPage) {
    CDialog dlg(147);
    test::RunModal(dlg, [&] {
        EXPECT_TRUE(HtmlHelp(dlg.GetDlgItemHwnd(1497), "KVRconf.chm::/popups.txt", HH_TP_HELP_WM_HELP, 0));
        QWidget* window = GetHelpWindow();
        ASSERT_NE(window, nullptr);
        test::Flush();
        EXPECT_EQ(window->windowTitle(), "Connection Setup - KVRConf Help");
        EXPECT_TRUE(window->findChild<QTextBrowser*>()->toPlainText().contains("Polling interval (3 s ... 60 min)"));
        test::SavePicture(window, "help-connection-setup");
    });
}

}  // namespace
