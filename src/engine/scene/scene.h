#pragma once

// What nearly every component needs.
#include "engine/async/observable.h"
#include "engine/async/wait.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
