#pragma once
// The UI module: canvases drawn over the frame, rectangles with anchors and pivots, images, raw
// images, text, buttons, toggles, sliders, scroll bars, scroll views, layout groups, event
// triggers, the event system that routes touches to them, and a small immediate-mode GUI.
//
// A scene that takes touches on its widgets needs one EventSystem (a component on any object).
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/gui.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/localized_text.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_atlas.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/ui_overlay.h"
