#include "platform/gui/help.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPalette>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/folders.h"
#include "platform/gui/bridge.h"
#include "platform/gui/propsheet.h"
#include "platform/gui/view.h"
#include "platform/regular_file.h"
#include "platform/text.h"

namespace plat {

namespace {

HelpRecorder* g_recorder = nullptr;

constexpr const char* kFirstPage = "index.html";

// The help window's browser: it reads the files of the help itself, each
// only as a regular file within its size (platform/regular_file.h), so that
// no page, picture or style sheet holds the program up (a named pipe, a page
// too large or too deeply nested for the browser to lay out in time). A
// page that is refused shows a line that says why.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() ? source().resolved(name) : name;
        if (!url.isLocalFile()) return QTextBrowser::loadResource(type, name);
        const std::string path = PathFromQ(url.toLocalFile());
        const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource;
        FileFault fault;
        const auto bytes = ReadRegularFile(path, type == QTextDocument::ImageResource ? kMaxHelpPictureBytes
                                                                                        : kMaxHelpPageBytes,
                                           &fault);
        const std::string refusal = !bytes ? FileFaultText(fault) : page ? HelpPageRefusal(*bytes) : std::string();
        if (refusal.empty()) return QByteArray::fromStdString(*bytes);
        if (!page) return {};
        const QString line = QString("The help page %1 is not shown: %2.")
                                 .arg(PathToQ(path), QString::fromStdString(refusal))
                                 .toHtmlEscaped();
        return QString("<html><head><title>Help page not shown</title></head><body><p>%1</p></body></html>")
            .arg(line);
    }
};
// Large text (a heading) reads at 3:1, body text (a link) at 4.5:1.
constexpr double kHeadingContrast = 3.0, kTextContrast = 4.5;
constexpr double kTint = 0.2;  // the share of the tint in a tinted base

QColor Mixed(const QColor& base, const QColor& tint, double share) {
    auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * (1 - share) + b * share)); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()), mix(base.blue(), tint.blue()));
}

// The style sheet that every page gets before its own.
QString PageStyleSheet(const HelpColours& c) {
    return QString("h1, h2 { color: %1; } a { color: %2; } th { background-color: %3; color: %4; } "
                   ".note { background-color: %5; color: %4; }")
        .arg(c.heading.name(), c.link.name(), c.tableHeading.name(), c.text.name(), c.note.name());
}

// The program's help window: a text browser under a tool bar, closed by
// Escape and Ctrl+W (hidden: it opens again where it was). It is a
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
        m_browser = new HelpBrowser(this);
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
        // Escape and Ctrl+W close it from whichever of its parts has the
        // keys, with or without a window manager; its owner gets the keys
        // back as from every owned window that closes (owners.cpp).
        auto* closing = new QAction(this);
        closing->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
        closing->setShortcutContext(Qt::WindowShortcut);
        connect(closing, &QAction::triggered, this, &QWidget::close);
        addAction(closing);
        resize(680, 600);
    }

    void Show(const QUrl& index, const QUrl& page) {
        m_index = index;
        FollowPalette();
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
        if (e->type() == QEvent::PaletteChange && !m_browser->source().isEmpty()) {
            FollowPalette();
            m_browser->reload();
        }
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
    void PlaceOverOwner() { PlaceCentred(this, parentWidget()); }

    void FollowPalette() {
        m_browser->document()->setDefaultStyleSheet(PageStyleSheet(HelpColoursOf(m_browser->palette())));
    }

    HelpBrowser* m_browser = nullptr;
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

// The page list of a help folder is a few lines a window.
constexpr size_t kMaxPageListBytes = 1024 * 1024;

// The page of a window in the help folder's pages.txt; the first page when
// the window has none.
std::string PageOf(const std::string& folder, UINT window) {
    std::istringstream in(window == 0 ? std::string()
                                      : ReadRegularFile(folder + "/pages.txt", kMaxPageListBytes).value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(Trim(line));
        std::string id, page;
        if (!(fields >> id >> page) || id[0] == '#') continue;
        if (std::strtoul(id.c_str(), nullptr, 10) == window) return page;
    }
    return kFirstPage;
}

// A help folder that can serve: its first page and its page list are
// regular files that can be read. One that cannot (a page list that is a
// named pipe, a first page without permission) is passed over.
bool IsHelpFolder(const std::string& folder) {
    return IsReadableRegularFile(folder + "/" + kFirstPage) && IsReadableRegularFile(folder + "/pages.txt");
}

// The help folder of a help path: help/<file name without ".chm">.
std::string HelpFolderOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), ".chm")) name.resize(name.size() - 4);
    return name.empty() ? std::string() : FindDataFolder("help/" + name, IsHelpFolder);
}

// Whether a page is there: anything but a folder (the help window says why
// it does not show what is no page it can show).
bool IsPageThere(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

QUrl PageUrl(const std::string& folder, const std::string& page) {
    const size_t hash = page.find('#');
    QUrl url = QUrl::fromLocalFile(QFileInfo(PathToQ(folder + "/" + page.substr(0, hash))).absoluteFilePath());
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(page.substr(hash + 1)));
    return url;
}

}  // namespace

namespace {

// A tag of an HTML text: its element's name (lower case), whether it is an
// end tag, and the whole tag ("<td colspan=2>").
struct HtmlTag {
    std::string name;
    bool end = false;
    std::string_view text;
};

// Calls `each` for every tag of an HTML text, read without parsing it:
// comments, and the text of script and style elements, hold no tags; a
// "<" that begins no name ("<!DOCTYPE", "<?", a "<" in text) is no tag.
void ForEachTag(std::string_view html, const std::function<void(const HtmlTag&)>& each) {
    const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
        if (html.compare(at, 4, "<!--") == 0) {
            const size_t end = html.find("-->", at + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const size_t close = html.find('>', at);
        if (close == std::string_view::npos) break;
        HtmlTag tag;
        tag.end = at + 1 < html.size() && html[at + 1] == '/';
        const size_t nameAt = at + (tag.end ? 2 : 1);
        size_t nameEnd = nameAt;
        while (nameEnd < close && isNameChar(html[nameEnd])) ++nameEnd;
        tag.name = ToLower(html.substr(nameAt, nameEnd - nameAt));
        tag.text = html.substr(at, close + 1 - at);
        at = close + 1;
        if (tag.name.empty()) continue;
        each(tag);
        if (!tag.end && (tag.name == "script" || tag.name == "style")) {  // on to their end tag
            const std::string end = "</" + tag.name;
            while ((at = html.find("</", at)) != std::string_view::npos && !EqualsNoCase(html.substr(at, end.size()), end))
                at += 2;
            if (at == std::string_view::npos) break;
            const size_t endClose = html.find('>', at);
            if (endClose == std::string_view::npos) break;
            each(HtmlTag{tag.name, true, html.substr(at, endClose + 1 - at)});
            at = endClose + 1;
        }
    }
}

// The number that a tag's attribute gives ("colspan=3", "ROWSPAN='2'"), at
// least 1; 1 without the attribute; at most `most`.
size_t SpanOf(std::string_view tag, std::string_view attribute, size_t most) {
    const std::string lower = ToLower(tag);
    for (size_t at = lower.find(attribute); at != std::string::npos; at = lower.find(attribute, at + 1)) {
        if (std::isalnum(static_cast<unsigned char>(lower[at - 1]))) continue;
        size_t i = at + attribute.size();
        while (i < lower.size() && std::isspace(static_cast<unsigned char>(lower[i]))) ++i;
        if (i == lower.size() || lower[i] != '=') continue;
        ++i;
        while (i < lower.size() && (std::isspace(static_cast<unsigned char>(lower[i])) || lower[i] == '"' || lower[i] == '\'')) ++i;
        size_t value = 0;
        for (; i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])) && value < most; ++i)
            value = value * 10 + static_cast<size_t>(lower[i] - '0');
        return std::clamp<size_t>(value, 1, most);
    }
    return 1;
}

}  // namespace

size_t HtmlNesting(std::string_view html) {
    // Elements that hold nothing, and elements whose end tag may be left
    // out: their start tags open no level.
    static const std::set<std::string, std::less<>> kFlat = {
        "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track",
        "wbr", "p", "li", "dt", "dd", "tr", "td", "th", "option", "thead", "tbody", "tfoot", "colgroup", "html",
        "head", "body"};
    size_t depth = 0, deepest = 0;
    ForEachTag(html, [&](const HtmlTag& tag) {
        if (tag.end) {
            if (!kFlat.count(tag.name) && depth > 0) --depth;
        } else if (!kFlat.count(tag.name) && !tag.text.ends_with("/>")) {
            deepest = std::max(deepest, ++depth);
        }
    });
    return deepest;
}

HtmlTableLoad HtmlTables(std::string_view html) {
    HtmlTableLoad load;
    size_t depth = 0;
    constexpr size_t kMost = size_t{1} << 62;  // far past every limit, short of an overflow
    ForEachTag(html, [&](const HtmlTag& tag) {
        if (tag.name == "table") {
            if (!tag.end) load.nesting = std::max(load.nesting, ++depth);
            else if (depth > 0) --depth;
        } else if (!tag.end && (tag.name == "td" || tag.name == "th")) {
            // A cell spanning columns and rows is as many cells; each table
            // around a table lays its cells out twice.
            constexpr size_t kWidest = size_t{1} << 20;
            const size_t twice = size_t{1} << std::min<size_t>(depth > 0 ? depth - 1 : 0, 20);
            const size_t cells = twice * SpanOf(tag.text, "colspan", kWidest) * SpanOf(tag.text, "rowspan", kWidest);
            load.cells = std::min(kMost, load.cells + cells);
        }
    });
    return load;
}

std::string HelpPageRefusal(std::string_view html) {
    if (HtmlNesting(html) > kMaxHelpNesting) return Format("its elements nest more than %zu deep", kMaxHelpNesting);
    const HtmlTableLoad tables = HtmlTables(html);
    if (tables.nesting > kMaxHelpTableNesting)
        return Format("its tables nest more than %zu deep", kMaxHelpTableNesting);
    if (tables.cells > kMaxHelpTableCells)
        return Format("its tables take more than %zu cells to lay out", kMaxHelpTableCells);
    return {};
}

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
        call.exists = IsPageThere(folder + "/" + call.page.substr(0, call.page.find('#')));
    }
    if (g_recorder) {
        g_recorder->m_calls.push_back(call);
        return call.exists;
    }
    if (!call.exists) return false;
    HelpWindowFor(HelpOwner())->Show(PageUrl(folder, kFirstPage), PageUrl(folder, call.page));
    return true;
}

HelpColours HelpColoursOf(const QPalette& palette) {
    HelpColours c;
    c.text = palette.color(QPalette::Active, QPalette::Text);
    c.base = palette.color(QPalette::Active, QPalette::Base);
    const QColor link = palette.color(QPalette::Active, QPalette::Link);
    c.heading = ContrastRatio(link, c.base) >= kHeadingContrast ? link : c.text;
    c.link = ContrastRatio(link, c.base) >= kTextContrast ? link : c.text;
    c.tableHeading = Mixed(c.base, palette.color(QPalette::Active, QPalette::Highlight), kTint);
    c.note = Mixed(c.base, QColor(0xff, 0xc0, 0x00), kTint);
    return c;
}

double ContrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QWidget* GetHelpWindow() { return g_window; }

void CloseHelpWindow() { delete g_window; }

}  // namespace plat
