# The game state, the application of server messages, camera math, the world renderer, recording
# sessions and playing them back: no window, no GUI, testable on their own.
add_library(quillmere_core STATIC
  src/random.cpp
  src/state/entity_map.cpp
  src/state/area_cache.cpp
  src/state/retired_entities.cpp
  src/state/game_state.cpp
  src/state/footprint.cpp
  src/state/tools.cpp
  src/state/windows.cpp
  src/state/embark.cpp
  src/state/app_context.cpp
  src/state/connection_loss.cpp
  src/state/debug_form.cpp
  src/net_messages.cpp
  src/recorder.cpp
  src/replay.cpp
  src/input/camera.cpp
  src/input/handle_input.cpp
  src/input/order_tools.cpp
  src/input/placement.cpp
  src/renderer.cpp)
target_include_directories(quillmere_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quillmere_core PUBLIC quillmere_shared quillmere_net quillmere_text fmt::fmt
                      PRIVATE qm_warnings quillmere_json Threads::Threads)
