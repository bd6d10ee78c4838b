#pragma once
// The main window's handlers of the window messages: each message opens its window through the
// registered entry routine with the message's parameters; "data changed" goes on to every
// visible window; "is a window open" scans the open windows.
#include <functional>

class THvsForm;

namespace kvMainMessages {
// TourModus tells the sample take-over in which mode the database works.
void Install(THvsForm *Main, std::function<bool()> TourModus);
} // namespace kvMainMessages
