// The texts of the live measurement display: which static of the main view
// shows which received value, with which unit text, and how durations and
// interval settings read. Every function reads the engine's model at the
// moment it runs and returns the texts in the order the view sets them; a
// static that is not in the list keeps its text. The view applies the list
// and then decides the field looks again (conf/view_fields.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conf/view/view_values.h"

// CKVHeronView::ShowDuration: seconds as "hh:mm:ss" (hours take more digits
// past 99); an empty value reads "00:00:00", a value that does not begin
// with a digit (the miss text "#") stands unchanged.
std::string DurationText(const std::string& value);

// CKVHeronView::ShowIntervalSetting: the number that the slider/edit pair is
// set to (CKVSEdit::SetValue), or nothing when the pair keeps its position
// (an "I" or "A" setting that reads 0, also when it is not a number).
std::optional<int> IntervalSettingValue(const std::string& property, const std::string& value);

// CKVHeronView::ShowDataMessage: the panel texts of an ASCII data answer
// ("R1".."R4", "r1".."r4") or an SDI-12 measurement answer ("MC1".."MC4");
// nothing for any other code and for a message whose fields are not
// selected or which the current protocol does not fill. The SDI-12 analog
// inputs ("MC4") show their values with the units of the settings.
std::vector<StaticText> DataMessageTexts(const std::string& code, const ViewEngineValues& engine);

// The NMEA display routines (CKVHeronView::ShowWindXdr, ShowWindMwv,
// ShowPtuXdr, ShowPrecipitationXdr, ShowAnalogXdr) by their codes "XDRW",
// "MWV", "XDRP", "XDRR", "XDRA". After setting the texts the view registers
// the data message NmeaDataCode(code) (CKVHeronView::OnDataMessage).
std::vector<StaticText> NmeaAnswerTexts(const std::string& code, const ViewEngineValues& engine);
// "R1" for "XDRW" and "MWV", "R2" "XDRP", "R3" "XDRR", "R4" "XDRA"; empty otherwise.
std::string NmeaDataCode(const std::string& code);

// The precipitation values that CKVHeronView::OnConnected starts from. The
// view sets them before it shows the read-out's data messages "R1".."R4",
// so that the read-out's values replace them and are never overwritten
// with zeros.
std::vector<StaticText> ConnectedPrecipitationTexts();
