/*
 * Checks the services a frame program takes from the platform: clipboard text, file and folder
 * dialogs, settings kept under the application's name, and the command line. The dialogs take
 * their answers from a scripted queue instead of a user, and the script records what each of them
 * was asked to show. The settings test works in a temporary home, so that it starts without stored
 * values. The command line test needs no fixture, as it just parses lists of arguments.
 */
#include <filesystem>

#include "frame_support.h"
#include "platform/gui/app.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/filedlg.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "tests/support/temp_home.h"

using namespace plat;

namespace {

class Services : public FrameTest {};

TEST_F(Services, ClipboardTextKeepsItsEightBitBytes) {
    // The bytes B0 and B2 lie outside ASCII and would change if the text went through a wrong
    // encoding on its way; the tab and the line end must survive as well.
    const std::string text = "12.5 \xB0" "C\t3 m/s\xB2\r\n";
    ASSERT_TRUE(OpenClipboard(HWND_NONE));
    EXPECT_FALSE(OpenClipboard(HWND_NONE));  // open once at a time
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardText(text));
    EXPECT_TRUE(CloseClipboard());
    // Reading works with the clipboard closed, whereas writing needs it open. The failed write
    // below must leave this text in place.
    EXPECT_EQ(GetClipboardText(), text);

    EXPECT_FALSE(SetClipboardText("closed"));  // needs the clipboard open
    EXPECT_EQ(GetClipboardText(), text);
    ASSERT_TRUE(OpenClipboard(HWND_NONE));
    EmptyClipboard();
    SetClipboardText("");
    CloseClipboard();
    EXPECT_EQ(GetClipboardText(), "");
}

TEST_F(Services, FilterStringsAndDefaultExtensions) {
    const auto filters = ParseFileFilter("KV Profile files (*.kvc)|*.kvc||*.KVC|");
    ASSERT_EQ(filters.size(), 1u);  // what follows "||" is not a filter
    EXPECT_EQ(filters[0].name, "KV Profile files (*.kvc)");
    EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.kvc"});
    // A filter is a pair of name and patterns. The patterns are split at semicolons and lose the
    // blanks around them; the semicolon inside the name splits nothing.
    const auto two = ParseFileFilter("Text (*.txt;*.log)|*.txt; *.log|All|*.*||");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].patterns, (std::vector<std::string>{"*.txt", "*.log"}));

    struct Case {
        const char* defExt;
        const char* filter;
        const char* want;
    };
    // The default extension may itself be a whole filter text. The answer is then the bare "kvc"
    // from its first pattern, not the upper-case one after the "||". An empty default stays empty,
    // so nothing would be appended.
    const Case cases[] = {
        {"kvf", "Factory (*.kvf)|*.kvf||", "kvf"},
        {"KV Profile files (*.kvc)|*.kvc||*.KVC|", "KV Profile files (*.kvc)|*.kvc||*.KVC|", "kvc"},
        {"KV Flash files (*.txt)|*.txt||*.TXT|", "KV Flash files (*.txt)|*.txt||*.TXT|", "txt"},
        {"", "All|*.*||", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EffectiveDefaultExt(c.defExt, ParseFileFilter(c.filter)), c.want) << c.defExt;
}

TEST_F(Services, FileAndFolderDialogsAnswerFromTheScript) {
    // Answers are used up in the order they are queued, one for each dialog shown, so the calls
    // below must keep this order.
    FileDialogScript script;
    script.Answer("/tmp/profiles/first");          // typed without extension
    script.Answer("/tmp/profiles/second.kvc");
    script.Cancel();
    script.Answer("/tmp/chosen folder");

    const std::string filter = "KV Profile files (*.kvc)|*.kvc||*.KVC|";
    CFileDialog save(FALSE, filter, "/tmp/profiles/old.kvc", 0, filter);
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), "/tmp/profiles/first.kvc");
    EXPECT_EQ(save.GetFileName(), "first.kvc");
    EXPECT_EQ(save.GetFileTitle(), "first");
    EXPECT_EQ(save.GetFileExt(), "kvc");

    CFileDialog open(TRUE, {}, {}, 0, "KV Flash files (*.txt)|*.txt||");
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), "/tmp/profiles/second.kvc");  // open dialogs append nothing
    // The same dialog object can be run again, and this second run takes the queued Cancel.
    EXPECT_EQ(open.DoModal(), IDCANCEL);

    EXPECT_EQ(BrowseForFolder(HWND_NONE, "Change profile folder", "/tmp"), std::optional<std::string>("/tmp/chosen folder"));
    EXPECT_EQ(BrowseForFolder(HWND_NONE, "Again", "/tmp"), std::nullopt);  // no answer left: cancelled

    // Cancelled dialogs are recorded too: one save, two runs of the open dialog and two folder
    // choosers. Index 3 is therefore the first folder chooser.
    ASSERT_EQ(script.Shown().size(), 5u);
    EXPECT_EQ(script.Shown()[0].kind, ShownFileDialog::Save);
    EXPECT_EQ(script.Shown()[0].initial, "/tmp/profiles/old.kvc");
    EXPECT_EQ(script.Shown()[0].defExt, "kvc");
    EXPECT_EQ(script.Shown()[3].kind, ShownFileDialog::Folder);
    EXPECT_EQ(script.Shown()[3].title, "Change profile folder");
}

TEST_F(Services, ProfileFunctionsOfTheApplicationUseTheSettingsFile) {
    TempHome home;
    // String 57344 supplies the application's name, so it has to be in place before
    // InitApplication, and the settings calls come after both.
    AddResourceText("STRINGTABLE\n 57344 \"Frame Test App\"\nEND\n");
    CWinApp app;
    app.InitApplication();
    EXPECT_EQ(app.m_pszAppName, "Frame Test App");
    EXPECT_EQ(GetAppTitle(), "Frame Test App");
    // Nothing is stored yet, so the caller's default comes back, or an empty string where none is
    // given.
    EXPECT_EQ(app.GetProfileInt("KVR Configuration Tool", "BPS", 0), 0u);
    EXPECT_EQ(app.GetProfileString("KVR Configuration Tool", "Port"), "");
    EXPECT_TRUE(app.WriteProfileInt("KVR Configuration Tool", "BPS", 19200));
    EXPECT_TRUE(app.WriteProfileString("KVR Configuration Tool", "Unit", "\xB0" "C"));
    // Section and value names are matched without regard to case.
    EXPECT_EQ(app.GetProfileInt("kvr configuration tool", "bps", 0), 19200u);
    EXPECT_EQ(app.GetProfileString("KVR Configuration Tool", "Unit"), "\xB0" "C");
    EXPECT_EQ(GetProfileName(), "Frame Test App");
    EXPECT_TRUE(std::filesystem::exists(GetProfileFilePath()));
}

TEST(CommandLine, SplashFlagAndShellCommand) {
    struct Case {
        std::vector<std::string> args;
        CCommandLineInfo::ShellCommand command;
        BOOL splash;
        const char* file;
    };
    // Switches are compared without regard to case, and unknown ones such as "/p" are skipped.
    // /nologo and /Embedding both turn the splash off. The first argument that is not a switch
    // becomes the file, so "c.txt" is ignored; a lone "/" has no word after it and counts as a
    // file.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, TRUE, ""},
        {{"/nologo"}, CCommandLineInfo::FileNew, FALSE, ""},
        {{"-NOLOGO", "a.kvc"}, CCommandLineInfo::FileOpen, FALSE, "a.kvc"},
        {{"/Embedding"}, CCommandLineInfo::FileNew, FALSE, ""},
        {{"b.txt", "c.txt"}, CCommandLineInfo::FileOpen, TRUE, "b.txt"},
        // An absolute path is a file, a switch's word after '/' is not.
        {{"/nologo", "/home/user/a.kvc"}, CCommandLineInfo::FileOpen, FALSE, "/home/user/a.kvc"},
        {{"/tmp/x", "/EMBEDDING"}, CCommandLineInfo::FileOpen, FALSE, "/tmp/x"},
        {{"/p"}, CCommandLineInfo::FileNew, TRUE, ""},
        {{"-x", "/"}, CCommandLineInfo::FileOpen, TRUE, "/"},
    };
    for (const Case& c : cases) {
        // A new application and a new info object for each case keep a file name or a cleared
        // splash flag from carrying over to the next.
        CWinApp app("x");
        app.SetCommandLine(c.args);
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_bShowSplash, c.splash);
        EXPECT_EQ(info.m_strFileName, c.file);
    }
}

}  // namespace
