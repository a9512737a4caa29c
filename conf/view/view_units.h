// The unit texts of the main view's value fields. They are 8-bit text: the
// degree sign is the byte 0xB0 and the superscript two the byte 0xB2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conf/view/view_values.h"

// CKVHeronView::ShowUnit: the text of the unit character that came with a
// received value (code "R1".."R4", "r1".."r4" or the NMEA group), or the
// fixed text when that is not empty. A stored unit character "#" reads
// "###"; a letter that the code's table does not hold gives the empty text.
std::string UnitText(const std::string& code, const std::string& property, const std::string& unitChar,
                     const std::string& fixed = "");

// CKVHeronView::ShowPrecipitationUnits: the rain units by ("RU", "U") ("M"
// or "I") and the hail units by ("RU", "S") ("M", "I" or "H"); another
// letter sets none of its group's statics.
std::vector<StaticText> PrecipitationUnitTexts(const std::string& rainUnit, const std::string& hailUnit);
// The same for an SDI-12 precipitation answer: rain "M", "I" or "H", and
// the intensity peaks (1620, 1622) as well.
std::vector<StaticText> SdiPrecipitationUnitTexts(const std::string& rainUnit, const std::string& hailUnit);

// CKVHeronView::ShowDegreeUnit: the degree sign and the first character of
// the value; nothing (the static keeps its text) when the value is empty.
std::optional<std::string> DegreeUnitText(const std::string& value);

// The UnitDesc of the first unit whose UnitID is the value (status pane 2).
std::optional<std::string> FirstUnitDesc(const std::vector<UnitChoice>& units, const std::string& value);
// The UnitDesc of the last such unit (CKVHeronView::ShowUnitChoice, where
// every match sets the static in turn).
std::optional<std::string> LastUnitDesc(const std::vector<UnitChoice>& units, const std::string& value);
