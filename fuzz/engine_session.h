// One input's run of the protocol engine, shared by the targets that feed it
// device lines (engine_fuzz: whole lines and ticks; view_lines_fuzz: the
// bytes as the main view receives them). Each input runs on a fresh engine
// with the shipped dictionary (no port is open, so writes go nowhere), set up
// from the input's header, with records that wait for the keys the lines
// answer; afterwards the dictionary's structure (commands, properties,
// units) must be what the file gave, else the run aborts.
//
// Header, kEngineHeaderSize bytes before the payload:
//   0  protocol letter (index into the engine's letters)
//   1  flags: 1 composite, 2 fast mode, 4 manager open, 8 waits-R5,
//      16 address unknown; the top three bits the SDI-12 state
//   2  the request written before the first line, whose key becomes the
//      last sent code ("" writes none)
//   3  test selection ("XU", "T"); its top four bits the announced SDI-12
//      value count
//   4  selections: two bits per sensor WU, TU, RU, IU pick its "R" string
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/KVComFile.h"

namespace fuzz {

constexpr size_t kEngineHeaderSize = 5;

// Every structural field of the dictionary (names, descriptions, types,
// ids, positions, units), in creation order.
std::string DictionaryStructure(const CKVComList& dictionary);

// Runs feed(engine, payload) on an engine set up from the header; inputs
// shorter than the header do nothing.
void RunEngineSession(const uint8_t* data, size_t size,
                      const std::function<void(KVComFile& engine, std::string_view payload)>& feed);

}  // namespace fuzz
