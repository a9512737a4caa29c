/*
 * Finds the handler of a command or state query in one object's two maps and keeps the answers for
 * a pass over the items. The Map functions fill the maps, and OnCmdMsg searches them through
 * DispatchOwnCommand. DoUpdate sends a state query first and probes for a command handler only if
 * that went unanswered.
 */
#include "platform/gui/docview.h"

namespace plat {

namespace {

template <typename Map>
const typename Map::mapped_type* FindRange(const Map& map, UINT id) {
    // The walk goes back from the first range that starts after id, so the nearest lower start
    // wins: with 10..20 and 15..15 mapped, 15 finds the second, while 16 steps past it to the
    // first.
    auto it = map.upper_bound(id);
    while (it != map.begin()) {
        --it;
        if (id >= it->first && id <= it->second.last) return &it->second;
    }
    return nullptr;
}

}  // namespace

void CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler) {
    if (!target) return;
    const bool handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this) != FALSE;
    // This tests whether the optional is unset, not whether it is false.
    if (!handled && disableIfNoHandler && !m_enabled)
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, true));
}

const CCmdUI& CCmdUIPass::State(UINT id, bool disableIfNoHandler) {
    for (const Entry& e : m_states)
        if (e.ui.m_nID == id && e.disableIfNoHandler == disableIfNoHandler) return e.ui;
    Entry& e = m_states.emplace_back(id, disableIfNoHandler);
    e.ui.DoUpdate(m_target, disableIfNoHandler);
    return e.ui;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* ui, bool probeOnly) {
    return DispatchOwnCommand(id, code, ui, probeOnly);
}

BOOL CCmdTarget::DispatchOwnCommand(UINT id, int code, CCmdUI* ui, bool probeOnly) {
    if (code == CN_UPDATE_COMMAND_UI) {
        const Range* r = FindRange(m_updates, id);
        if (!r || !ui) return FALSE;
        if (!probeOnly) r->update(ui);
        return TRUE;
    }
    if (code != CN_COMMAND) return FALSE;
    const Range* r = FindRange(m_commands, id);
    if (!r) return FALSE;
    if (!probeOnly) {
        // Copy: the handler may change this object's map.
        auto handler = r->command;
        handler(id);
    }
    return TRUE;
}

void CCmdTarget::MapCommand(UINT id, std::function<void()> handler) {
    // Mapping the same first id again replaces the earlier entry.
    m_commands[id] = Range{id, [h = std::move(handler)](UINT) { h(); }, {}};
}

void CCmdTarget::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
    m_commands[first] = Range{last, std::move(handler), {}};
}

void CCmdTarget::MapUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler) {
    m_updates[id] = Range{id, {}, std::move(handler)};
}

void CCmdTarget::MapUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler) {
    m_updates[first] = Range{last, {}, std::move(handler)};
}

}  // namespace plat
