// Texts of the device's measurement messages, built from its command table
// (selection strings, option string, units) and its measurements at a time:
// ASCII data messages R0 to R5, NMEA XDR, MWV and TXT sentences, SDI-12
// value lists. The texts carry no line end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SimCommandTable;

struct SimField {
    std::string id;
    int pos = -1;  // 1-based position in the selection string
};

// The fields that data message n (1 wind, 2 PTU, 3 precipitation, 4 analog
// inputs, 5 supervisor) carries in its own message, or (composite) in the
// composite message: those whose bit of the selection string ("WU", "R" ...)
// is set and whose sensor the option string ("XF", "f") does not mark absent.
// n = 0 is the composite message R0: the composite fields of R1 to R5.
std::vector<SimField> SimDataFields(const SimCommandTable& table, int n, bool composite);
// The same for SDI-12 measurement n (1 to 4), from the list of MC1 to MC4;
// n = 0: the composite fields of MC1 to MC4.
std::vector<SimField> SimMeasurementFields(const SimCommandTable& table, int n, bool composite);

// address + code + ",id=value+unit" for every field; code is "R0" to "R5",
// in the CRC form "r0" to "r5" followed by the three CRC characters.
// Empty when there is no field.
std::string SimAsciiDataMessage(const SimCommandTable& table, char address, const std::string& code,
                                const std::vector<SimField>& fields, int64_t tMs, bool crcForm);

// "$WIXDR,type,value,unit,name,...*hh" of the fields that have a transducer;
// names are the transducer ids offset by the address value. Empty when no
// field has one.
std::string SimNmeaXdr(const SimCommandTable& table, char address, const std::vector<SimField>& fields,
                       int64_t tMs);
// "$WIMWV,angle,R,speed,unit,A*hh" with the average direction and speed.
std::string SimNmeaMwv(const SimCommandTable& table, int64_t tMs);
// "$WITXT,01,01,07,text*hh".
std::string SimNmeaText(const std::string& text);

// The SDI-12 values of the fields, each with its sign ("+12.3", "-4.5").
std::vector<std::string> SimSdiValues(const SimCommandTable& table, const std::vector<SimField>& fields,
                                      int64_t tMs);

// The number that an address character counts in NMEA transducer names:
// "0"-"9" 0-9, "A"-"Z" 10-35, "a"-"z" 36-61, anything else 0.
int SimAddressValue(char address);
