#include "platform/gui/help.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "platform/gui/bridge.h"
#include "platform/gui/propsheet.h"
#include "platform/gui/view.h"
#include "platform/text.h"

namespace plat {

namespace {

HelpRecorder* g_recorder = nullptr;

constexpr const char* kFirstPage = "index.html";

// The program's help window: a text browser under a tool bar. It is a
// dialog to the window manager, so that Qt names its owner (transient-for)
// and the window manager keeps it above that window (as the platform does
// whenever the owner is activated, owners.cpp).
class HelpWindow : public QWidget {
public:
    static constexpr Qt::WindowFlags kFlags = Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

    HelpWindow() {
        setWindowFlags(kFlags);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* tools = new QToolBar(this);
        m_browser = new QTextBrowser(this);
        m_browser->setOpenExternalLinks(true);
        QAction* back = tools->addAction("Back", m_browser, &QTextBrowser::backward);
        QAction* forward = tools->addAction("Forward", m_browser, &QTextBrowser::forward);
        tools->addAction("Contents", [this] { m_browser->setSource(m_index); });
        back->setShortcut(QKeySequence::Back);
        forward->setShortcut(QKeySequence::Forward);
        back->setEnabled(false);
        forward->setEnabled(false);
        connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
        connect(m_browser, &QTextBrowser::sourceChanged, this,
                [this] { setWindowTitle(m_browser->documentTitle()); });
        layout->addWidget(tools);
        layout->addWidget(m_browser);
        resize(680, 600);
    }

    void Show(const QUrl& index, const QUrl& page) {
        m_index = index;
        m_browser->setSource(page);
        if (!m_placed) PlaceOverOwner();
        m_placed = true;
        show();
        raise();
        activateWindow();
    }

    // Another owner: the window keeps its place and size (its frame's place,
    // as the window manager keeps it).
    void SetOwner(QWidget* owner) {
        const QPoint place = pos();
        const QSize size = this->size();
        setParent(owner, kFlags);
        if (m_placed) {
            move(place);
            resize(size);
        }
    }

protected:
    // The window map (test equipment) holds the help window as it is shown.
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::WindowTitleChange: WindowMapChanged(); break;
        default: break;
        }
        return QWidget::event(e);
    }

private:
    // First shown: centred over its owner (the screen without one), its
    // caption on the screen.
    void PlaceOverOwner() {
        QWidget* owner = parentWidget();
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const CRect work = FromQRect(screen->availableGeometry());
        const bool overOwner = owner && owner->isVisible();
        const CRect area = overOwner ? FromQRect(owner->frameGeometry()) : work;
        const QSize frame = ExpectedFrameSize(this, overOwner ? owner : nullptr);
        const CRect place = CentredOnWorkArea(CRect(CPoint(0, 0), CSize(frame.width(), frame.height())), area, work);
        move(place.left, place.top);
    }

    QTextBrowser* m_browser = nullptr;
    QUrl m_index;
    bool m_placed = false;
};

QPointer<HelpWindow> g_window;

// The help window's owner: the modal window that is up (the help window is
// its child, so that the modality does not block it), else the main window.
QWidget* HelpOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    CWnd* main = AfxGetMainWnd();
    return main && main->HasWidget() ? main->GetWidget()->window() : nullptr;
}

HelpWindow* HelpWindowFor(QWidget* owner) {
    if (!g_window) {
        g_window = new HelpWindow;
        // Gone before the application's widgets are torn down at its end.
        static const bool once = (qAddPostRoutine(CloseHelpWindow), true);
        (void)once;
    }
    if (g_window->parentWidget() != owner) g_window->SetOwner(owner);
    return g_window;
}

// The window id of a dialog, property page or form that `wnd` is or lies in.
UINT WindowIdOf(CWnd* wnd) {
    for (CWnd* w = wnd; w; w = w->GetParent()) {
        if (auto* sheet = dynamic_cast<CPropertySheet*>(w)) {
            CPropertyPage* page = sheet->GetActivePage();
            return page ? page->GetTemplateId() : 0;
        }
        if (auto* dialog = dynamic_cast<CDialog*>(w)) return dialog->GetTemplateId();
        if (auto* form = dynamic_cast<CFormView*>(w)) return form->GetTemplateId();
    }
    return 0;
}

bool TakesTopic(UINT command) {
    return command == HELP_CONTEXT || command == HH_HELP_CONTEXT || command == HELP_CONTEXTPOPUP;
}

// The window whose page opens (rules 1 to 3 of help.h); 0 for the first page.
UINT AskingWindow(HWND owner, UINT command, uintptr_t data) {
    if (CWnd* wnd = WindowFromHandle(owner))
        if (const UINT id = WindowIdOf(wnd)) return id;
    if (TakesTopic(command))
        if (const UINT id = HelpTopicWindow(data)) return id;
    if (owner == HWND_NONE && (!TakesTopic(command) || data == 0)) {
        QWidget* front = QApplication::activeModalWidget();
        if (!front) front = QApplication::activeWindow();
        if (front) return WindowIdOf(WndOfWidget(front));
    }
    return 0;
}

// The page of a window in the help folder's pages.txt; the first page when
// the window has none.
std::string PageOf(const std::string& folder, UINT window) {
    std::ifstream in(folder + "/pages.txt", std::ios::binary);
    std::string line;
    while (window != 0 && std::getline(in, line)) {
        std::istringstream fields(Trim(line));
        std::string id, page;
        if (!(fields >> id >> page) || id[0] == '#') continue;
        if (std::strtoul(id.c_str(), nullptr, 10) == window) return page;
    }
    return kFirstPage;
}

// The help folder of a help path: help/<file name without ".chm">.
std::string HelpFolderOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), ".chm")) name.resize(name.size() - 4);
    return name.empty() ? std::string() : FindDataFile("help/" + name);
}

QUrl PageUrl(const std::string& folder, const std::string& page) {
    const size_t hash = page.find('#');
    QUrl url = QUrl::fromLocalFile(QFileInfo(PathToQ(folder + "/" + page.substr(0, hash))).absoluteFilePath());
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(page.substr(hash + 1)));
    return url;
}

}  // namespace

HelpRecorder::HelpRecorder() { g_recorder = this; }
HelpRecorder::~HelpRecorder() {
    if (g_recorder == this) g_recorder = nullptr;
}

std::string HelpFilePath(const std::string& file) {
    std::string path = file.substr(0, file.find("::"));
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

UINT HelpTopicWindow(uintptr_t topic) {
    if (topic & 0x80000000u) return static_cast<UINT>((topic >> 16) & 0x7FFF);
    if (topic > 0x20000 && topic <= 0x2FFFF) return static_cast<UINT>(topic - 0x20000);
    return 0;
}

bool HtmlHelp(HWND owner, const std::string& file, UINT command, uintptr_t data) {
    HelpCall call;
    call.file = file;
    call.path = HelpFilePath(file);
    call.command = command;
    call.data = data;
    call.window = AskingWindow(owner, command, data);
    const std::string folder = HelpFolderOf(call.path);
    if (!folder.empty()) {
        call.page = PageOf(folder, call.window);
        call.exists = QFileInfo(PageUrl(folder, call.page).toLocalFile()).isFile();
    }
    if (g_recorder) {
        g_recorder->m_calls.push_back(call);
        return call.exists;
    }
    if (!call.exists) return false;
    HelpWindowFor(HelpOwner())->Show(PageUrl(folder, kFirstPage), PageUrl(folder, call.page));
    return true;
}

QWidget* GetHelpWindow() { return g_window; }

void CloseHelpWindow() { delete g_window; }

}  // namespace plat
