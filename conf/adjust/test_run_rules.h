// Window-free rules of the sensor test runs: the time stamp of a result row,
// when a list follows its newest row, the clipboard text of selected rows and
// the factory option checks of the test pages.
#pragma once

#include "conf/dialog_common.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/types.h"

// The owner-poll timer of the test and adjustment dialogs: one-shot by
// re-arming, one second.
inline constexpr plat::UINT kOwnerPollMs = 1000;
// A result list holds fewer rows than this: row 0 goes while it holds as many.
inline constexpr int kResultRowLimit = 1024;
// The result lists' context menu (one popup, "&Copy") and its command.
inline constexpr plat::UINT kResultMenuId = 199;
inline constexpr plat::UINT ID_RESULT_COPY = 32826;
// Notify ids of the requests that a test dialog waits for, and of the rest.
inline constexpr int kNotifyWaited = 1;
inline constexpr int kNotifyUnwaited = 2;

// "YYYY-MM-DD hh:mm:ss" of a local time.
std::string ResultTimeStamp(const plat::LocalTime& t);

// Whether the view follows the newest row after an insert: the top visible
// row is at least count - perPage - 1 (count taken after the insert).
bool FollowsNewestRow(int topIndex, int rowCount, int perPage);

// The clipboard text of rows of cells: every cell followed by a TAB, rows
// separated by a single line feed, no line end after the last.
std::string JoinCopiedRows(const std::vector<std::vector<std::string>>& rows);

// Every "." of the text replaced by the separator.
std::string ReplaceDecimalPoints(const std::string& text, const std::string& separator);

// The mean of the leading decimal numbers of the newest `rowsWanted` cells
// of a column (all of them when there are fewer); nothing when no row is used.
std::optional<double> MeanOfNewest(const std::vector<std::string>& column, int rowsWanted);

// The factory option string ("XF", "f") marks an option absent with "0" at
// its zero-based position; a position outside the text is not "0".
bool OptionAbsent(const std::string& options, size_t position);
// No pressure, temperature and humidity sensor (positions 2, 3 and 4).
bool HasNoPtuSensors(const std::string& options);
// No analog inputs (position 7).
bool HasNoAnalogInputs(const std::string& options);

// Whether the unit on a link is the one a dialog opened on, by the serial
// numbers ("XF", "n") reported then and now. A unit that reported none at
// the opening counts as the same: there is nothing to tell them apart.
bool IsSameUnit(const std::string& atOpening, const std::string& now);

// The supervisor message fields ("SU", "R") with its first four fields on.
// A text of fewer than four characters is returned as it is: there is no
// field to switch on, and a made-up field string would change settings the
// device never reported.
std::string SupervisorFieldsOn(const std::string& fields);
