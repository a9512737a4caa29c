/*
 * Copies the engine's flags and numbers into a ViewEngineValues and wraps its lookups in lambdas
 * that go back to the same KVComFile. Integer flags become bools by comparison with zero. The
 * display, field and polling rules can then work without the engine's own types.
 */
#include "conf/view/view_engine.h"

#include "conf/view/view_polling.h"
#include "engine/KVComFile.h"

ViewEngineValues ReadViewEngine(KVComFile& engine) {
    ViewEngineValues v;
    v.connected = engine.IsConnected() != 0;
    v.composite = engine.IsComposite();
    v.fastMode = engine.IsFastMode() != 0;
    v.autoIntervalZero = engine.IsAutoIntervalZero() != 0;
    v.protocol = engine.GetProtocol();
    v.pollingInterval = engine.GetPollingInterval();
    v.sdiState = engine.GetSDIMode();
    v.measureWait = engine.GetMeasureWait();

    // The lambdas copy this pointer, so the engine must outlive the returned values.
    KVComFile* e = &engine;
    v.value = [e](const std::string& c, const std::string& p) { return e->GetValue(c, p); };
    v.dictValue = [e](const std::string& c, const std::string& p) { return e->GetDictionary().GetValue(c, p); };
    v.unitChar = [e](const std::string& c, const std::string& p) { return e->GetValue2(c, p); };
    v.unitDesc = [e](const std::string& c, const std::string& p) { return e->GetUnitDesc(c, p); };
    v.units = [e](const std::string& c, const std::string& p) {
        std::vector<UnitChoice> units;
        const KVComProp* prop = e->GetDictionary().FindProp(c, p);
        // An unknown property gives an empty list.
        if (!prop) return units;
        const CKVUnitList& list = prop->GetUnits();
        // Ids run from 1 up to the counter; an id without a unit is skipped.
        for (int id = 1; id <= list.GetCounter(); ++id)
            if (const KVComUnit* unit = list.FindByID(id)) units.push_back({unit->GetID(), unit->GetDesc()});
        return units;
    };
    v.parameterSelected = [e](const std::string& code, int position, bool firstOnly) {
        return e->IsParameterSelected(code, position, firstOnly);
    };
    v.commandState = [e](const std::string& code, bool firstOnly) { return e->GetCommandState(code, firstOnly); };
    v.commandActive = [e](const std::string& code, bool own) { return e->IsCommandActive(code, own) != 0; };
    v.supported = [e](const std::string& command) {
        const KVComCommand* found = e->GetDictionary().FindByName(command);
        // A command that the dictionary does not know counts as unsupported.
        return found && found->IsSupported() != 0;
    };
    // Only requests queued under the view's own owner name count.
    v.viewRequestOpen = [e](const std::string& command) { return e->GetQueue().HasRequest(kViewOwner, command); };
    return v;
}
