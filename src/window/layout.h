// The window's controls, as laid out in twips.
#pragma once

#include <cstddef>

#include "platform/ui/form.h"

namespace layout {

extern const platform::FormSpec kForm;
extern const platform::ControlSpec kControls[];
extern const std::size_t kControlCount;

}  // namespace layout
