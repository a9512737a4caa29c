#include "platform/gui/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace plat {

namespace {
HelpRecorder* g_recorder = nullptr;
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

bool HtmlHelp(HWND, const std::string& file, UINT command, uintptr_t data) {
    HelpCall call{file, HelpFilePath(file), command, data, false};
    const QFileInfo info(QString::fromLocal8Bit(call.path.c_str()));
    call.exists = !call.path.empty() && info.isFile();
    if (g_recorder) {
        g_recorder->m_calls.push_back(call);
        return call.exists;
    }
    if (!call.exists) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

}  // namespace plat
