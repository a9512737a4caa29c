// Test equipment for the program tests under a Wayland compositor (sway):
// the windows that the compositor shows, from its tree (`swaymsg -t
// get_tree`, JSON) on standard input, a line each:
//
//   PID <TAB> X Y WIDTH HEIGHT <TAB> floating|tiled <TAB> TITLE <TAB> focused|-
//
// X Y WIDTH HEIGHT is the window's content on the output (its frame's
// borders and title bar left out). Exit status 2 when the input is not a
// tree.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

void PrintViews(const QJsonObject& node, bool floating) {
    if (node.contains("pid")) {
        const QJsonObject rect = node["rect"].toObject(), content = node["window_rect"].toObject();
        std::printf("%d\t%d %d %d %d\t%s\t%s\t%s\n", node["pid"].toInt(), rect["x"].toInt() + content["x"].toInt(),
                    rect["y"].toInt() + content["y"].toInt(), content["width"].toInt(), content["height"].toInt(),
                    floating ? "floating" : "tiled", node["name"].toString().toUtf8().constData(),
                    node["focused"].toBool() ? "focused" : "-");
    }
    for (const QJsonValue child : node["nodes"].toArray()) PrintViews(child.toObject(), floating);
    for (const QJsonValue child : node["floating_nodes"].toArray()) PrintViews(child.toObject(), true);
}

}  // namespace

int main() {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return 2;
    const QJsonDocument tree = QJsonDocument::fromJson(in.readAll());
    if (!tree.isObject()) return 2;
    PrintViews(tree.object(), false);
    return 0;
}
