// Everything the client knows: the application context, the mirror of the subscribed world and the
// interface state of the game in progress. Main thread only; nothing here is shared or locked.
#pragma once

#include "shared/area_cache.hpp"
#include "shared/entity_map.hpp"
#include "shared/retired_entities.hpp"
#include "state/app_state.hpp"
#include "state/debug_form.hpp"
#include "state/embark.hpp"
#include "state/game_state.hpp"
#include "state/input_mode.hpp"
#include "state/panel_state.hpp"
