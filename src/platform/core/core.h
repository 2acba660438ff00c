#pragma once
// The core module: scene objects, components, the frame loop, scenes, templates, routines, time,
// singletons, log, preference store, files, the JSON size and nesting caps and the device's language
// and number culture.
#include "platform/core/component.h"
#include "platform/core/culture.h"
#include "platform/core/engine.h"
#include "platform/core/events.h"
#include "platform/core/files.h"
#include "platform/core/game_object.h"
#include "platform/core/json_limits.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/paths.h"
#include "platform/core/prefs.h"
#include "platform/core/screen.h"
#include "platform/core/routine.h"
#include "platform/core/singleton.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
